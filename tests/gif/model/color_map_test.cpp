/*
 * Checks how a GIF colour table grows, searches, imports, serialises and sorts its entries, and
 * how those changes reach the frames that index into it. Tests typically build a FrameFixture,
 * fill the frame's local table through Colors(), then compare entries, counts or recorded
 * warnings. Failures come in two forms: a GIFException whose text is compared, or a warning sent
 * to the image's handler while the call still returns. The sorting tests also need pixels, because
 * usage is counted from them and they must be renumbered along with the table.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/stream.h"

namespace mirelo {
namespace {

// An image with one frame (not yet added) of `pixels` in one row, and the
// warnings it reports.
struct FrameFixture {
  // The image must be declared before the frame, since members are initialised in this order and
  // the frame is built from the image's address.
  TGIFImage image;
  std::unique_ptr<TGIFSubImage> frame = std::make_unique<TGIFSubImage>(&image);
  std::vector<std::string> warnings;

  explicit FrameFixture(const std::vector<uint8_t>& pixels = {}) {
    // The handler captures the fixture's address, so a fixture has to stay where it was
    // constructed while the image can still warn.
    image.warningHandler = [this](TObject*, int severity, const std::string& message) {
      EXPECT_EQ(severity, 1);
      warnings.push_back(message);
    };
    if (pixels.empty()) return;
    frame->SetWidth(static_cast<int>(pixels.size()));
    frame->SetHeight(1);
    std::copy(pixels.begin(), pixels.end(), frame->ScanRow(0));
  }
  TGIFColorMap& Colors() { return frame->LocalColors(); }
};

// Entry i of the test tables: a colour that names its original index.
TColor Tagged(int i) { return RGB(static_cast<uint8_t>(i), static_cast<uint8_t>(100 + i), 7); }

TEST(GIFColorMap, EachAppendedColourTakesTheNextIndexAndThe257thOverflows) {
  FrameFixture f;
  TGIFColorMap& colors = f.Colors();
  for (int n = 1; n <= 256; ++n) {
    ASSERT_EQ(colors.AppendColor(RGB(static_cast<uint8_t>(n - 1), 0, 0)), n - 1);
    // Looking up the middle entry after each append shows that growth kept earlier colours: n =
    // 256 reads index 128.
    EXPECT_EQ(colors.ColorAt(n / 2), RGB(static_cast<uint8_t>(n / 2), 0, 0)) << "after " << n << " colours";
  }
  try {
    colors.AppendColor(clWhite);
    FAIL() << "the 257th colour was accepted";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table overflow");
  }
  EXPECT_EQ(colors.EntryCount(), 256);
  EXPECT_EQ(colors.ColorAt(255), RGB(255, 0, 0));
}

TEST(GIFColorMap, ReserveKeepsEntriesAndNeverShrinks) {
  FrameFixture f;
  TGIFColorMap& colors = f.Colors();
  colors.AppendColor(Tagged(1));
  colors.AppendColor(Tagged(2));
  colors.Reserve(100);
  // Capacity is rounded up to a power of two, 100 to 128, and stops at 256, the most entries a
  // table can hold, even for a request of 1000.
  EXPECT_EQ(colors.Allocated(), 128);
  colors.Reserve(5);
  EXPECT_EQ(colors.Allocated(), 128);
  colors.Reserve(1000);
  EXPECT_EQ(colors.Allocated(), 256);
  EXPECT_EQ(colors.ColorAt(0), Tagged(1));
  EXPECT_EQ(colors.ColorAt(1), Tagged(2));
}

TEST(GIFColorMap, FindColorSearchDirectionFollowsTheSortFlag) {
  FrameFixture f;
  TGIFColorMap& colors = f.Colors();
  colors.AppendColor(Tagged(1));
  colors.AppendColor(clRed);
  colors.AppendColor(Tagged(2));
  colors.AppendColor(clRed);
  // Red sits at 1 and 3. Without the flag the last match wins; with it the first does, as the
  // front of a table sorted by use holds the commonest colours.
  EXPECT_EQ(colors.FindColor(clRed), 3);
  colors.SetSortFlag(true);
  EXPECT_EQ(colors.FindColor(clRed), 1);
  EXPECT_EQ(colors.FindColor(clBlue), -1);
  // Appending clears the flag: the table is no longer ordered by use.
  EXPECT_EQ(colors.AppendIfMissing(clBlue), 4);
  EXPECT_FALSE(colors.SortFlag());
  EXPECT_EQ(colors.AppendIfMissing(Tagged(2)), 2);
  EXPECT_EQ(colors.EntryCount(), 5);
}

TEST(GIFColorMap, RemoveAtShiftsLaterEntriesAndRejectsBadIndices) {
  FrameFixture f;
  TGIFColorMap& colors = f.Colors();
  for (int i = 0; i < 4; ++i) colors.AppendColor(Tagged(i));
  colors.SetSortFlag(true);
  colors.RemoveAt(1);
  EXPECT_EQ(colors.EntryCount(), 3);
  EXPECT_EQ(colors.ColorAt(1), Tagged(2));
  EXPECT_EQ(colors.ColorAt(2), Tagged(3));
  EXPECT_FALSE(colors.SortFlag());
  // With three entries left, -1 and 3 are the nearest invalid indices on either side.
  for (int bad : {-1, 3}) {
    try {
      colors.RemoveAt(bad);
      FAIL() << "index " << bad << " was removed";
    } catch (const GIFException& e) {
      EXPECT_STREQ(e.what(), "Invalid color index");
    }
  }
  EXPECT_EQ(colors.EntryCount(), 3);
}

TEST(GIFColorMap, ColorAtWarnsOnABadIndexAndFailsOnlyWhenEmpty) {
  FrameFixture f;
  TGIFColorMap& colors = f.Colors();
  for (int i = 0; i < 4; ++i) colors.AppendColor(Tagged(i));
  EXPECT_EQ(colors.ColorAt(300), Tagged(0));
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Invalid color index"});

  f.warnings.clear();
  colors.Reset();
  try {
    colors.ColorAt(0);
    FAIL() << "an empty table gave a colour";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Color table is empty");
  }
  // The warning comes before the exception: index 0 is out of range in an empty table, and there
  // is no entry 0 to fall back on.
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Invalid color index"});
}

TEST(GIFColorMap, IndexBitsIsTheSmallestWidthThatHoldsTheEntries) {
  // Pairs of entry count and bit width, placed around powers of two: 4 entries fit in 2 bits, 5
  // need 3. One entry still takes 1 bit, and an empty table gives 0, which makes its
  // ColorResolution -1.
  const std::vector<std::pair<int, int>> cases = {{0, 0}, {1, 1}, {2, 1},   {3, 2},   {4, 2},  {5, 3},
                                                  {8, 3}, {9, 4}, {129, 8}, {216, 8}, {256, 8}};
  for (auto [count, bits] : cases) {
    FrameFixture f;
    for (int i = 0; i < count; ++i) f.Colors().AppendColor(Tagged(i));
    EXPECT_EQ(f.Colors().IndexBits(), bits) << count << " entries";
    EXPECT_EQ(f.Colors().ColorResolution(), bits - 1) << count << " entries";
  }
}

TEST(GIFColorMap, ImportsPalettesQuadTablesAndBitmapTables) {
  FrameFixture f;
  TGIFColorMap& colors = f.Colors();

  // 300 colours exceed the limit, and the import keeps 256 instead of throwing as AppendColor
  // does.
  TColorTable big(300, TRGBQuad::FromRGB(1, 2, 3));
  big[0] = TRGBQuad::FromRGB(10, 20, 30);
  colors.ImportPaletteHandle(CreatePalette(big));
  EXPECT_EQ(colors.EntryCount(), 256);
  EXPECT_EQ(colors.ColorAt(0), RGB(10, 20, 30));

  colors.ImportPaletteHandle(nullptr);
  EXPECT_EQ(colors.EntryCount(), 0);

  const std::vector<TRGBQuad> quads = {{1, 2, 3, 9}, {4, 5, 6, 9}};  // blue, green, red, reserved
  colors.ImportQuadTable(quads);
  ASSERT_EQ(colors.EntryCount(), 2);
  // Quads store blue first, so bytes 1, 2, 3 come out as red 3, green 2, blue 1; the reserved 9 is
  // dropped.
  EXPECT_EQ(colors.ColorAt(0), RGB(3, 2, 1));
  EXPECT_EQ(colors.ColorAt(1), RGB(6, 5, 4));

  TBitmap bitmap(2, 2, TPixelFormat::pf8bit);
  bitmap.SetColorTable({{0, 0, 255, 0}, {0, 255, 0, 0}, {255, 0, 0, 0}});
  colors.ImportBitmapTable(bitmap);
  ASSERT_EQ(colors.EntryCount(), 3);
  EXPECT_EQ(colors.ColorAt(0), clRed);
  EXPECT_EQ(colors.ColorAt(2), clBlue);
}

TEST(GIFColorMap, MakePaletteHandleKeepsEveryEntryDistinct) {
  FrameFixture f;
  EXPECT_EQ(f.Colors().MakePaletteHandle(), nullptr);
  f.Colors().AppendColor(clRed);
  f.Colors().AppendColor(clRed);
  PaletteHandle palette = f.Colors().MakePaletteHandle();
  ASSERT_NE(palette, nullptr);
  ASSERT_EQ(palette->Count(), 2u);
  for (const TRGBQuad& e : palette->entries) EXPECT_EQ(e.ToColor(), clRed);
  EXPECT_EQ(palette->flags, 4);  // every entry no-collapse
}

TEST(GIFColorMap, ReadTableTakesExactlyTheEntriesOrFails) {
  FrameFixture f;
  const std::vector<uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9};
  TSpanStream stream(bytes);
  f.Colors().ReadTable(stream, 2);
  ASSERT_EQ(f.Colors().EntryCount(), 2);
  EXPECT_EQ(f.Colors().ColorAt(1), RGB(4, 5, 6));
  // Two entries of three bytes each: the stream stops at 6 and leaves the last three bytes unread.
  EXPECT_EQ(stream.Position(), 6);

  TSpanStream short_stream(bytes);
  try {
    f.Colors().ReadTable(short_stream, 4);
    FAIL() << "a short table was read";
  } catch (const GIFException& e) {
    EXPECT_STREQ(e.what(), "Premature end of data");
  }
  // A failed read leaves no partial table, and the two entries from the earlier read are gone too,
  // though storage for 16 stays allocated.
  EXPECT_EQ(f.Colors().EntryCount(), 0);
  EXPECT_EQ(f.Colors().Allocated(), 16);
}

TEST(GIFColorMap, WriteTablePadsToAPowerOfTwo) {
  FrameFixture f;
  for (int i = 0; i < 3; ++i) f.Colors().AppendColor(RGB(1, 2, static_cast<uint8_t>(3 + i)));
  TMemoryStream out;
  f.Colors().WriteTable(out);
  // Three entries are padded to four with a black one, because the GIF format can express table
  // sizes only as powers of two.
  EXPECT_EQ(std::vector<uint8_t>(out.Bytes().begin(), out.Bytes().end()),
            (std::vector<uint8_t>{1, 2, 3, 1, 2, 4, 1, 2, 5, 0, 0, 0}));
}

TEST(GIFColorMap, AssignCopiesEntriesCapacityAndSortFlag) {
  FrameFixture a, b;
  for (int i = 0; i < 20; ++i) a.Colors().AppendColor(Tagged(i));
  a.Colors().SetSortFlag(true);
  b.Colors().Assign(&a.Colors());
  EXPECT_EQ(b.Colors().EntryCount(), 20);
  EXPECT_EQ(b.Colors().Allocated(), 32);
  EXPECT_TRUE(b.Colors().SortFlag());
  EXPECT_EQ(b.Colors().ColorAt(19), Tagged(19));
  EXPECT_THROW(b.Colors().Assign(&a.image), EConvertError);
}

TEST(GIFColorMap, ChangingEntriesDropsTheFramesCachedPalette) {
  FrameFixture f({0});
  f.Colors().AppendColor(clRed);
  // This first call fills the cache; without it the later counts could not reveal a stale palette.
  ASSERT_EQ(f.frame->Palette()->Count(), 1u);
  f.Colors().AppendColor(clBlue);
  EXPECT_EQ(f.frame->Palette()->Count(), 2u);
  f.Colors().RemoveAt(0);
  ASSERT_EQ(f.frame->Palette()->Count(), 1u);
  EXPECT_EQ(f.frame->Palette()->entries[0].ToColor(), clBlue);
}

// counts[i] is the number of pixels that use index i. For counts {0, 3, 3, 1} the kept order is
// {2, 1, 3}: entry 0 is unused and dropped, and the equal entries 1 and 2 swap.
struct SortCase {
  std::vector<int> counts;
  std::vector<int> kept_order;  // original indices of the entries kept, in their new order
};

TEST(GIFColorMap, SortByUsageOrdersByDecreasingUseAndDropsUnusedEntriesWhenItMoves) {
  const std::vector<SortCase> cases = {
      {{5, 3, 1}, {0, 1, 2}},    {{5, 3, 0}, {0, 1, 2}},  // nothing moved: the unused entry stays
      {{5, 0, 0}, {0}},          {{1, 5}, {1, 0}},
      {{2, 2, 2}, {2, 1, 0}},  // equal counts are reversed by the partitioning
      {{0, 3, 3, 1}, {2, 1, 3}},
  };
  for (const SortCase& c : cases) {
    std::vector<uint8_t> pixels;
    for (size_t i = 0; i < c.counts.size(); ++i) pixels.insert(pixels.end(), c.counts[i], static_cast<uint8_t>(i));
    FrameFixture f(pixels);
    for (size_t i = 0; i < c.counts.size(); ++i) f.Colors().AppendColor(Tagged(static_cast<int>(i)));

    EXPECT_TRUE(f.Colors().SortByUsage());
    EXPECT_TRUE(f.Colors().SortFlag());
    ASSERT_EQ(f.Colors().EntryCount(), static_cast<int>(c.kept_order.size())) << ::testing::PrintToString(c.counts);
    // Inverse of kept_order: {2, 1, 3} gives new_index {-1, 1, 0, 2}. A dropped entry keeps -1,
    // which is never compared, as no pixel used it.
    std::vector<int> new_index(c.counts.size(), -1);
    for (size_t p = 0; p < c.kept_order.size(); ++p) {
      EXPECT_EQ(f.Colors().ColorAt(static_cast<int>(p)), Tagged(c.kept_order[p]));
      new_index[static_cast<size_t>(c.kept_order[p])] = static_cast<int>(p);
    }
    // Every pixel still shows its colour.
    for (size_t x = 0; x < pixels.size(); ++x)
      EXPECT_EQ(f.frame->PixelAt(static_cast<int>(x), 0), new_index[pixels[x]]) << ::testing::PrintToString(c.counts);
  }
}

TEST(GIFColorMap, SortByUsageNeedsTwoEntriesAndTheGlobalTableNeedsFrames) {
  FrameFixture f({0, 0});
  f.Colors().AppendColor(clRed);
  EXPECT_FALSE(f.Colors().SortByUsage());
  EXPECT_FALSE(f.Colors().SortFlag());

  // Two colours are enough to sort, so the false result here comes from the image having no
  // frames.
  TGIFImage image;
  TGIFColorMap& global = image.Header().GlobalColors();
  global.AppendColor(clRed);
  global.AppendColor(clBlue);
  EXPECT_FALSE(global.SortByUsage());
}

TEST(GIFColorMap, SortingTheGlobalTableRemapsFramesThatUseItAndTheirTransparentIndex) {
  TGIFImage image;
  TGIFColorMap& global = image.Header().GlobalColors();
  global.AppendColor(clRed);
  global.AppendColor(clBlue);

  auto uses_global = std::make_unique<TGIFSubImage>(&image);
  uses_global->SetWidth(3);
  uses_global->SetHeight(1);
  // With pixel 0 left at its initial 0, the row is 0, 1, 1: blue is used twice and red once, so
  // sorting must swap them.
  uses_global->ScanRow(0)[1] = 1;
  uses_global->ScanRow(0)[2] = 1;
  auto control = std::make_unique<TGIFGraphicControlExtension>(uses_global.get());
  control->SetTransparent(true);
  // The transparent index refers to the same table, so it must follow blue from 1 to 0.
  control->SetTransparentColorIndex(1);
  uses_global->Extensions().Add(std::move(control));

  auto has_local = std::make_unique<TGIFSubImage>(&image);
  has_local->SetWidth(2);
  has_local->SetHeight(1);
  has_local->LocalColors().AppendColor(clWhite);
  has_local->LocalColors().AppendColor(clBlack);

  // Plain pointers are taken before ownership moves to the image, since the unique_ptrs are empty
  // afterwards.
  TGIFSubImage* a = uses_global.get();
  TGIFSubImage* b = has_local.get();
  image.AddFrame(std::move(uses_global));
  image.AddFrame(std::move(has_local));

  EXPECT_TRUE(global.SortByUsage());
  EXPECT_EQ(global.ColorAt(0), clBlue);
  EXPECT_EQ(a->PixelAt(0, 0), 1);
  EXPECT_EQ(a->PixelAt(1, 0), 0);
  EXPECT_EQ(a->ControlBlock()->TransparentColorIndex(), 0);
  EXPECT_EQ(b->PixelAt(0, 0), 0);  // its own table: untouched
}

}  // namespace
}  // namespace mirelo
