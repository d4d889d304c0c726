// The main window's rules that need no window: masks, folders of chosen
// files, message texts and the status text after a folder change.
#include <gtest/gtest.h>

#include "core/conversion.h"
#include "core/window_rules.h"
#include "core/window_texts.h"

namespace mirelo {
namespace {

TEST(WindowRules, MasksFollowTheOutputKind) {
  EXPECT_STREQ(OutputListMask(kConvKindJpeg), "*.jpg");
  EXPECT_STREQ(OutputListMask(kConvKindPng), "*.png");
  EXPECT_STREQ(OutputListMask(kConvKindGif), "*.gif");
  // A kind outside the known ones, here 9 and below -1, falls back to the JPEG mask instead of
  // returning null.
  EXPECT_STREQ(OutputListMask(9), "*.jpg");
  EXPECT_STREQ(FolderDialogMask(kConvKindJpeg), "*.jpg;*.JPG");
  EXPECT_STREQ(FolderDialogMask(kConvKindPng), "*.png;*.PNG");
  EXPECT_STREQ(FolderDialogMask(kConvKindGif), "*.gif;*.GIF");
  EXPECT_STREQ(FolderDialogMask(-1), "*.jpg;*.JPG");
}

TEST(WindowRules, StatusAfterAHistoryBoxChange) {
  struct Case {
    Side changed;
    bool can_convert, other_empty, row_selected;
    const char* want;  // null: the text stays
  };
  // The rows show the order of the rules. When conversion is possible the text asks for a file,
  // even with a row selected. Otherwise an empty folder on the other side is asked for first: a
  // changed input asks for the output, and the reverse. With both folders set, a missing selection
  // asks for a file, and a selected row leaves the text alone.
  const Case cases[] = {
      {Side::Input, true, false, true, texts::kStatusChooseFile},
      {Side::Input, false, true, false, texts::kStatusChooseOutput},
      {Side::Input, false, false, false, texts::kStatusChooseFile},
      {Side::Input, false, false, true, nullptr},
      {Side::Output, false, true, false, texts::kStatusChooseInput},
      {Side::Output, false, false, false, texts::kStatusChooseFile},
  };
  for (const Case& c : cases) {
    const auto status = StatusAfterHistoryChange(c.changed, c.can_convert, c.other_empty, c.row_selected);
    if (c.want == nullptr)
      EXPECT_FALSE(status.has_value());
    else
      EXPECT_EQ(status.value_or("(none)"), c.want);
  }
}

TEST(WindowRules, StatusAfterASyncButton) {
  struct Case {
    Side reference;
    bool can_convert;
    const char* reference_folder;
    const char* other_folder;
    const char* want;
  };
  // Only the reference side's folder decides whether a file can be asked for: "/a" with an empty
  // other side already gives kStatusChooseFile. An empty reference is asked for by its own side's
  // text, and two empty folders by the text for both.
  const Case cases[] = {
      {Side::Input, true, "/a", "/b", nullptr},
      {Side::Input, false, "/a", "", texts::kStatusChooseFile},
      {Side::Input, false, "", "/b", texts::kStatusChooseInput},
      {Side::Input, false, "", "", texts::kStatusChooseFolders},
      {Side::Output, false, "", "/a", texts::kStatusChooseOutput},
      {Side::Output, false, "/b", "/a", texts::kStatusChooseFile},
  };
  for (const Case& c : cases) {
    const auto status = StatusAfterSync(c.reference, c.can_convert, c.reference_folder, c.other_folder);
    if (c.want == nullptr)
      EXPECT_FALSE(status.has_value());
    else
      EXPECT_EQ(status.value_or("(none)"), c.want);
  }
}

}  // namespace
}  // namespace mirelo
