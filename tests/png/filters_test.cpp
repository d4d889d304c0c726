// Row filters and the choice among them.
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "png/filters.h"

namespace mirelo {
namespace {

// Reverses a filter the way a decoder does (PNG, Filter types), so that
// every candidate is checked against the standard's definition.
std::vector<uint8_t> Unfilter(TFilterType type, const std::vector<uint8_t>& filtered, const std::vector<uint8_t>& prev,
                              size_t step) {
  std::vector<uint8_t> row(filtered.size());
  for (size_t i = 0; i < row.size(); ++i) {
    const int a = i >= step ? row[i - step] : 0;
    const int b = prev[i];
    const int c = i >= step ? prev[i - step] : 0;
    int predictor = 0;
    switch (type) {
      case TFilterType::None: predictor = 0; break;
      case TFilterType::Sub: predictor = a; break;
      case TFilterType::Up: predictor = b; break;
      case TFilterType::Average: predictor = (a + b) / 2; break;
      case TFilterType::Paeth: predictor = PaethPredictor(a, b, c); break;
    }
    row[i] = static_cast<uint8_t>(filtered[i] + predictor);
  }
  return row;
}

TEST(Filters, EveryCandidateReversesToTheRow) {
  std::mt19937 random(11);
  for (size_t step : {1u, 2u, 3u, 4u, 6u, 8u}) {
    for (size_t n : {0u, 1u, 2u, 5u, 31u}) {
      std::vector<uint8_t> cur(n), prev(n), out(n);
      for (auto& b : cur) b = static_cast<uint8_t>(random());
      for (auto& b : prev) b = static_cast<uint8_t>(random());
      for (int t = 0; t < kFilterTypeCount; ++t) {
        const auto type = static_cast<TFilterType>(t);
        FilterRow(type, cur.data(), prev.data(), n, step, out.data());
        EXPECT_EQ(Unfilter(type, out, prev, step), cur) << "type " << t << " step " << step << " n " << n;
      }
    }
  }
}

TEST(Filters, PaethPredictorBreaksTiesTowardsLeftThenUp) {
  EXPECT_EQ(PaethPredictor(10, 10, 10), 10);
  EXPECT_EQ(PaethPredictor(1, 2, 3), 1);      // p = 0: a is nearest
  EXPECT_EQ(PaethPredictor(5, 9, 5), 9);      // p = 9: b
  EXPECT_EQ(PaethPredictor(9, 5, 7), 7);      // p = 7: c
  EXPECT_EQ(PaethPredictor(0, 255, 255), 0);  // p = 0
}

TEST(Filters, RepetitionsAreCountedFromTheThirdByte) {
  const std::vector<uint8_t> row{7, 7, 7, 1, 7, 2, 3, 3};
  // k = 2 (7 = 7), k = 4 (7 = row[2]), k = 7 (3 = 3).
  EXPECT_EQ(CountRepetitions(row.data(), row.size()), 3u);
  EXPECT_EQ(CountRepetitions(row.data(), 2), 0u);
}

TEST(RowFilter, ChoosesAsConfigured) {
  const std::vector<uint8_t> zeros(16, 0);
  // A row equal to the previous one: its Up and Paeth candidates are all
  // zeros and so repeat equally often.
  const std::vector<uint8_t> row{1, 2, 2, 9, 4, 4, 4, 0, 5, 6, 7, 7, 1, 3, 3, 8};
  struct Case {
    const char* name;
    TFilterSet choice;
    std::vector<uint8_t> cur;
    std::vector<uint8_t> prev;
    TFilterType expected;
  };
  const std::vector<uint8_t> two{9, 200};
  const std::vector<uint8_t> ramp{0, 10, 20, 30, 40, 50, 60, 70, 80};
  const Case cases[] = {
      {"empty set writes None", TFilterSet{}, row, zeros, TFilterType::None},
      {"None alone", {TFilterType::None}, row, zeros, TFilterType::None},
      {"Sub alone is taken without counting", {TFilterType::Sub}, row, zeros, TFilterType::Sub},
      {"Paeth alone", {TFilterType::Paeth}, row, zeros, TFilterType::Paeth},
      {"Up beats Paeth on equal counts", {TFilterType::Up, TFilterType::Paeth}, row, row, TFilterType::Up},
      {"2-byte rows count nothing: None", {TFilterType::Sub, TFilterType::Up}, two, {0, 0}, TFilterType::None},
      {"Sub turns a ramp into repeats", TFilterSet::All(), ramp, std::vector<uint8_t>(9, 0), TFilterType::Sub},
      {"Up repeats on a row equal to the previous", {TFilterType::Sub, TFilterType::Up}, row, row, TFilterType::Up},
  };
  for (const Case& c : cases) {
    TRowFilter filter(c.choice, 16);
    std::vector<uint8_t> out(c.cur.size());
    const TFilterType chosen = filter.Filter(c.cur.data(), c.prev.data(), c.cur.size(), 1, out.data());
    EXPECT_EQ(chosen, c.expected) << c.name;
    std::vector<uint8_t> expected(c.cur.size());
    FilterRow(chosen, c.cur.data(), c.prev.data(), c.cur.size(), 1, expected.data());
    EXPECT_EQ(out, expected) << c.name;
  }
}

// No enabled candidate repeats anything: the row goes out unfiltered even
// though None was not enabled.
TEST(RowFilter, FallsBackToNoneWithoutRepetitions) {
  std::mt19937 random(12);
  std::vector<uint8_t> cur(8), prev(8), avg(8), paeth(8);
  // Random rows until both candidates are free of repetitions (most are).
  do {
    for (auto& b : cur) b = static_cast<uint8_t>(random());
    for (auto& b : prev) b = static_cast<uint8_t>(random());
    FilterRow(TFilterType::Average, cur.data(), prev.data(), 8, 1, avg.data());
    FilterRow(TFilterType::Paeth, cur.data(), prev.data(), 8, 1, paeth.data());
  } while (CountRepetitions(avg.data(), 8) != 0 || CountRepetitions(paeth.data(), 8) != 0);
  TRowFilter pair({TFilterType::Average, TFilterType::Paeth}, 8);
  std::vector<uint8_t> out(8);
  EXPECT_EQ(pair.Filter(cur.data(), prev.data(), 8, 1, out.data()), TFilterType::None);
  EXPECT_EQ(out, cur);
}

}  // namespace
}  // namespace mirelo
