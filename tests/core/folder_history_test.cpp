// The folder history boxes' rows: ten at most, most recent first, exact
// byte equality.
#include <gtest/gtest.h>

#include "core/folder_history.h"

namespace mirelo {
namespace {

// Checks the rows of a history, built by a helper that adds numbered folders so that the highest
// number ends up on top. Add puts a folder on top and selects it, while Append puts loaded rows at
// the end and selects nothing. Both keep to ten rows, and rows are told apart by their exact text.
FolderHistory Filled(int count) {
  FolderHistory history;
  for (int i = 0; i < count; ++i) history.Add("/f" + std::to_string(i));
  return history;  // "/f<count-1>" on top
}

TEST(FolderHistory, StartsEmptyWithNothingSelected) {
  FolderHistory history;
  EXPECT_EQ(history.Selected(), -1);
  EXPECT_EQ(history.Text(FolderHistory::kCurrentText), "");
  history.Append("/a");
  history.Append("/b");
  EXPECT_EQ(history.Selected(), -1) << "loaded rows select nothing";
  EXPECT_EQ(history.Current(), "");
  EXPECT_EQ(history.Text(1), "/b");
  // An index outside the rows yields an empty text instead of an error; here only 0 and 1 exist.
  for (int index : {-1, 2, -9, -11, 100}) EXPECT_EQ(history.Text(index), "") << index;
}

TEST(FolderHistory, AnEleventhFolderDropsTheOldest) {
  FolderHistory history = Filled(10);
  history.Add("/new");
  ASSERT_EQ(history.Count(), 10);
  EXPECT_EQ(history.Text(0), "/new");
  // The rows were /f9 to /f0; the new one on top pushes /f0 out of the last place.
  EXPECT_EQ(history.Text(9), "/f1") << "/f0 was the oldest";
  EXPECT_EQ(history.Selected(), 0);
  EXPECT_EQ(history.Current(), "/new");
}

TEST(FolderHistory, AddingAPresentFolderMovesItUp) {
  FolderHistory history = Filled(10);  // rows: /f9 … /f0
  // Row 3 holds 9 - 3 = 6. Adding it again removes the old row first, so /f0 is not pushed out.
  ASSERT_EQ(history.Text(3), "/f6");
  history.Add("/f6");
  const std::vector<std::string> want = {"/f6", "/f9", "/f8", "/f7", "/f5", "/f4", "/f3", "/f2", "/f1", "/f0"};
  EXPECT_EQ(history.Rows(), want);
  EXPECT_EQ(history.Current(), "/f6");
}

TEST(FolderHistory, LetterCaseMakesADifferentFolder) {
  FolderHistory history;
  history.Add("/Pics");
  history.Add("/pics");
  // A trailing slash also counts as a difference, since no path is normalised.
  history.Add("/Pics/");
  EXPECT_EQ(history.Count(), 3);
}

TEST(FolderHistory, MovingRowsToTheTop) {
  FolderHistory history;
  for (const char* folder : {"/c", "/b", "/a"}) history.Append(folder);
  history.MoveToTop(0);
  EXPECT_EQ(history.Rows(), (std::vector<std::string>{"/c", "/b", "/a"}));
  EXPECT_EQ(history.Selected(), 0) << "row 0 only gets selected";
  history.MoveToTop(2);
  EXPECT_EQ(history.Rows(), (std::vector<std::string>{"/a", "/c", "/b"}));
  EXPECT_EQ(history.Current(), "/a");
  // There are only three rows, so index 7 changes nothing.
  history.MoveToTop(7);
  EXPECT_EQ(history.Rows(), (std::vector<std::string>{"/a", "/c", "/b"}));
}

TEST(FolderHistory, LoadingStopsAtTenRows) {
  FolderHistory history;
  for (int i = 0; i < 12; ++i) history.Append("/f" + std::to_string(i));
  // Appending past the limit adds no row, so the count stays at ten.
  EXPECT_EQ(history.Count(), 10);
  history.Clear();
  EXPECT_EQ(history.Count(), 0);
  EXPECT_EQ(history.Selected(), -1);
}

}  // namespace
}  // namespace mirelo
