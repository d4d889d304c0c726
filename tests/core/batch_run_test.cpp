// The batch run's steps against a recording host: which rows are loaded and
// converted, the progress texts, and what an error leaves behind.
#include <gtest/gtest.h>

#include <set>

#include "core/batch_run.h"
#include "platform/exceptions.h"

namespace mirelo {
namespace {

// Stands in for the window: the fields are set before the run, and each call that does something
// adds one line to the log. The const questions about rows and folder are not logged, so the tests
// do not fix how often they are asked.
class RecordingHost : public BatchHost {
 public:
  std::vector<std::string> rows;
  // Row numbers counted from 0, as indexes into rows.
  std::set<int> checked;
  std::set<std::string> not_written;  // names the conversion returns false for
  // A full path such as "/in/b.bmp", as it is compared with what LoadSource receives, unlike the
  // bare names in not_written.
  std::string failing_load;
  std::vector<std::string> log;

  void LockButtons(bool locked) override { log.push_back(locked ? "lock" : "unlock"); }
  int InputRowCount() const override { return static_cast<int>(rows.size()); }
  bool InputRowChecked(int row) const override { return checked.count(row) != 0; }
  std::string InputRowText(int row) const override { return rows[static_cast<size_t>(row)]; }
  std::string InputFolder() const override { return "/in"; }
  // Logs before it throws, so the failing load is still seen in the log.
  void LoadSource(const std::string& path) override {
    log.push_back("load " + path);
    if (path == failing_load) throw EInvalidGraphic("ビットマップイメージが不正です");
  }
  // When it returns false output_path is left as it was, so the caller has no path to show.
  // Otherwise ".jpg" is added to the whole name: a.bmp gives /out/a.bmp.jpg.
  bool ConvertSource(const std::string& source_name, std::string& output_path) override {
    log.push_back("convert " + source_name);
    if (not_written.count(source_name) != 0) return false;
    output_path = "/out/" + source_name + ".jpg";
    return true;
  }
  void ShowConverted(const std::string& output_path) override { log.push_back("show " + output_path); }
  void ShowStatus(const std::string& text) override { log.push_back("status " + text); }
};

TEST(BatchRun, ConvertsTheCheckedRowsInOrderWithProgress) {
  RecordingHost host;
  host.rows = {"a.bmp", "b.bmp", "c.bmp", "d.bmp", "e.bmp"};
  // Three of five rows, with gaps. The total in the progress text must be 3, the checked rows, and
  // b.bmp and d.bmp must not be loaded.
  host.checked = {0, 2, 4};
  RunBatch(host);
  // clang-format off: one file's steps to a row
  const std::vector<std::string> want = {
      "lock",
      "load /in/a.bmp",
      "convert a.bmp",
      "show /out/a.bmp.jpg",
      "status 画像の一括変換中.. (1/3)",
      "load /in/c.bmp",
      "convert c.bmp",
      "show /out/c.bmp.jpg",
      "status 画像の一括変換中.. (2/3)",
      "load /in/e.bmp",
      "convert e.bmp",
      "show /out/e.bmp.jpg",
      "status 画像の一括変換中.. (3/3)",
      "status 画像の一括変換が終了しました",
      "unlock",
  };
  // clang-format on
  EXPECT_EQ(host.log, want);
}

TEST(BatchRun, NothingCheckedStillFinishes) {
  RecordingHost host;
  host.rows = {"a.bmp"};
  RunBatch(host);
  // The closing status and the unlocking do not depend on a file having been converted.
  EXPECT_EQ(host.log, (std::vector<std::string>{"lock", "status 画像の一括変換が終了しました", "unlock"}));
}

TEST(BatchRun, AFileNotWrittenIsNotCounted) {
  RecordingHost host;
  host.rows = {"a.bmp", "b.bmp"};
  host.checked = {0, 1};
  // a.bmp is loaded and converted but gets neither a show nor a status. The total stays 2, so the
  // last progress text is (1/2).
  host.not_written = {"a.bmp"};
  RunBatch(host);
  const std::vector<std::string> want = {
      "lock",
      "load /in/a.bmp",
      "convert a.bmp",
      "load /in/b.bmp",
      "convert b.bmp",
      "show /out/b.bmp.jpg",
      "status 画像の一括変換中.. (1/2)",
      "status 画像の一括変換が終了しました",
      "unlock",
  };
  EXPECT_EQ(host.log, want);
}

TEST(BatchRun, AnErrorEndsTheRunAndUnlocksTheButtons) {
  RecordingHost host;
  host.rows = {"a.bmp", "b.bmp", "c.bmp"};
  host.checked = {0, 1, 2};
  host.failing_load = "/in/b.bmp";
  // The error must reach the caller, yet "unlock" has to be logged on the way out, or the buttons
  // would stay locked. c.bmp is not loaded, and the closing status is absent because the run did
  // not finish.
  EXPECT_THROW(RunBatch(host), EInvalidGraphic);
  const std::vector<std::string> want = {
      "lock",           "load /in/a.bmp", "convert a.bmp", "show /out/a.bmp.jpg", "status 画像の一括変換中.. (1/3)",
      "load /in/b.bmp", "unlock",
  };
  EXPECT_EQ(host.log, want);
}

}  // namespace
}  // namespace mirelo
