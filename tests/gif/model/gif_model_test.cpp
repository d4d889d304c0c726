/*
 * Checks the in-memory GIF model: geometry, pixel storage, colour tables, extensions, copying,
 * saving and list ownership. Tests build an image and frames bound to it, and resizing such a
 * frame changes the image's logical screen at once, before the frame joins the list. Adding a
 * frame then moves ownership into the image. Warnings and progress arrive through callbacks on the
 * image, which small recorders turn into vectors, so a test can compare the whole sequence of
 * events. Expected failures are compared by message through ErrorOf, or by exception type where
 * the type is what matters.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "platform/display.h"
#include "platform/picture.h"
#include "platform/stream.h"
#include "tests/gif/model_test_support.h"

namespace mirelo {
namespace {

using testing::ErrorOf;

// Records the warnings an image reports.
struct Warnings {
  // Entry i of messages and entry i of senders belong to the same warning, because the handler
  // pushes to both.
  std::vector<std::string> messages;
  std::vector<TObject*> senders;
  void Attach(TGIFImage& image) {
    // The handler captures this, so the recorder must stay alive and in place for as long as the
    // image may warn.
    image.warningHandler = [this](TObject* sender, int severity, const std::string& message) {
      // Checked inside the handler, so a warning of another severity fails whichever test provoked
      // it, even if that test looks at the texts alone.
      EXPECT_EQ(severity, 1);
      senders.push_back(sender);
      messages.push_back(message);
    };
  }
};

// One progress call in comparable form. The defaulted equality lets a test compare a whole vector
// of steps at once, so a missing, extra or reordered step fails too. The rectangle passed to the
// handler is not recorded.
struct ProgressStep {
  TObject* sender;
  TProgressStage stage;
  int percent;
  bool redraw;
  std::string message;
  friend bool operator==(const ProgressStep&, const ProgressStep&) = default;
};

// The handler keeps a reference to steps, so the vector must outlive the last progress call of the
// graphic.
void RecordProgress(TGraphic& graphic, std::vector<ProgressStep>& steps) {
  graphic.OnProgress = [&steps](TObject* sender, TProgressStage stage, uint8_t percent, bool redraw, const TRect&,
                                const std::string& message) {
    steps.push_back({sender, stage, percent, redraw, message});
  };
}

// A frame of the image with its own table of `colors` entries and the
// given size, not yet in the frame list.
std::unique_ptr<TGIFSubImage> MakeFrame(TGIFImage& image, int width, int height, int colors = 2, int left = 0,
                                        int top = 0) {
  auto frame = std::make_unique<TGIFSubImage>(&image);
  // Resizing goes through to the image: a 10 by 4 frame makes an empty screen 10 by 4 here,
  // although the frame is not in the list yet. Tests that count warnings therefore attach their
  // recorder before calling this.
  frame->ResizeTo(left, top, width, height);
  // Red equals the index, which keeps up to 256 entries distinct. With colors at 0 the local table
  // stays empty and the frame depends on the global one.
  for (int i = 0; i < colors; ++i) frame->LocalColors().AppendColor(RGB(static_cast<uint8_t>(i), 0, 0));
  return frame;
}

// What the picture framework relies on when it makes a GIF to load or to
// convert into: an empty picture, and new instances of the same class.
TEST(GIFImage, ANewImageAndItsNewInstancesAreEmptyGIFs) {
  TGIFImage image;
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Height(), 0);
  EXPECT_EQ(image.Frames().Count(), 0);
  const std::unique_ptr<TGraphic> made = image.NewInstance();
  // ASSERT rather than EXPECT, since the next line dereferences the pointer.
  ASSERT_NE(dynamic_cast<TGIFImage*>(made.get()), nullptr);
  EXPECT_TRUE(made->Empty());
}

TEST(GIFFrame, ResizingGrowsTheScreenAndWarnsOnlyWhenTheScreenWasNotEmpty) {
  TGIFImage image;
  Warnings warnings;
  warnings.Attach(image);
  auto first = MakeFrame(image, 10, 4);
  EXPECT_EQ(image.Width(), 10);
  EXPECT_EQ(image.Height(), 4);
  EXPECT_TRUE(warnings.messages.empty());
  image.AddFrame(std::move(first));

  // The right edge is 5 + 10 = 15, beyond the screen width of 10, while the height of 2 fits
  // within 4. So the width warning comes without a height warning, followed by the general one.
  auto wider = MakeFrame(image, 10, 2, 2, 5, 0);
  EXPECT_EQ(image.Width(), 15);
  EXPECT_EQ(image.Height(), 4);
  EXPECT_EQ(warnings.messages, (std::vector<std::string>{"Image width too small for contained frames",
                                                         "Image exceeds Logical Screen size"}));
  EXPECT_EQ(warnings.senders[0], wider.get());

  warnings.messages.clear();
  // Moving is enough to grow the screen: the bottom edge becomes 3 + 2 = 5, one more than the
  // height of 4.
  wider->SetTop(3);
  EXPECT_EQ(image.Height(), 5);
  EXPECT_EQ(warnings.messages, (std::vector<std::string>{"Image height too small for contained frames",
                                                         "Image exceeds Logical Screen size"}));
}

TEST(GIFFrame, BoundsAGIFCannotHoldAreRejected) {
  TGIFImage image;
  TGIFSubImage frame(&image);
  // Width is held to 16 bits, so 65535 is the largest value and 65536 is the first one refused.
  EXPECT_EQ(ErrorOf([&] { frame.SetWidth(65536); }), "Invalid image dimensions");
  EXPECT_EQ(ErrorOf([&] { frame.SetLeft(-1); }), "Invalid image dimensions");
  // A refused setter leaves the frame as it was.
  EXPECT_EQ(frame.Width(), 0);
  // The frame fits a descriptor but not the logical screen.
  EXPECT_EQ(ErrorOf([&] { frame.ResizeTo(65000, 0, 1000, 1); }), "Invalid image dimensions");
}

TEST(GIFFrame, ResizingReallocatesZeroedPixelsOnlyWhenTheSizeChanges) {
  TGIFImage image;
  auto frame = MakeFrame(image, 3, 2);
  EXPECT_FALSE(frame->Empty());
  EXPECT_EQ(frame->IndexCount(), 6u);
  frame->PixelAt(2, 1) = 1;
  // Moving the frame keeps its pixels, as the buffer depends on width and height alone.
  frame->SetLeft(4);
  EXPECT_EQ(frame->PixelAt(2, 1), 1);
  // The new size needs 5 × 2 = 10 indices. Old pixels are not carried over: the 1 written at (2,
  // 1) is gone and every index reads 0, so callers must set the size before filling in pixels.
  frame->SetWidth(5);
  EXPECT_EQ(frame->IndexCount(), 10u);
  for (uint8_t p : frame->PixelIndices()) EXPECT_EQ(p, 0);
  frame->ReleasePixels();
  EXPECT_TRUE(frame->Empty());
  // A resize to no area must also work when the pixels have already been released.
  frame->SetHeight(0);
  EXPECT_TRUE(frame->Empty());
}

TEST(GIFFrame, PixelAccessChecksCoordinatesAndPixels) {
  TGIFImage image;
  auto frame = MakeFrame(image, 3, 2);
  // Rows lie one after another without padding, so the stride equals the width. Code that fills a
  // whole frame from ScanRow(0) depends on this.
  EXPECT_EQ(frame->ScanRow(1) - frame->ScanRow(0), 3);
  EXPECT_EQ(ErrorOf([&] { frame->ScanRow(2); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame->ScanRow(-1); }), "Invalid pixel coordinates");
  EXPECT_EQ(ErrorOf([&] { frame->PixelAt(3, 0); }), "Invalid pixel coordinates");
  frame->ReleasePixels();
  EXPECT_NE(frame->ScanRow(0), nullptr);  // allocated again on demand

  TGIFSubImage no_width(&image);
  // Row 0 is within the height of 2, but a width of 0 leaves nothing to allocate, so the error is
  // about the empty image and not about the coordinates.
  no_width.SetHeight(2);
  EXPECT_EQ(ErrorOf([&] { no_width.ScanRow(0); }), "Image is empty");
}

TEST(GIFFrame, ActiveColorsPrefersTheLocalTableThenTheGlobalOne) {
  TGIFImage image;
  TGIFSubImage frame(&image);
  // With both tables empty the local one is returned, so the result is always a table, though
  // possibly one without entries.
  EXPECT_EQ(&frame.ActiveColors(), &frame.LocalColors());
  image.Header().GlobalColors().AppendColor(clRed);
  EXPECT_EQ(&frame.ActiveColors(), &image.Header().GlobalColors());
  frame.LocalColors().AppendColor(clBlue);
  EXPECT_EQ(&frame.ActiveColors(), &frame.LocalColors());
}

TEST(GIFModel, RequiredVersionsFollowSortFlagsExtensionsAndAspectRatio) {
  TGIFImage image;
  auto frame = MakeFrame(image, 1, 1);
  EXPECT_EQ(frame->RequiredVersion(), 1);
  frame->LocalColors().SetSortFlag(true);
  EXPECT_EQ(frame->RequiredVersion(), 2);
  // The flag is cleared first so that the extension alone accounts for the next 2. The aspect
  // ratio is put back to 0 below for the same reason.
  frame->LocalColors().SetSortFlag(false);
  frame->Extensions().Add(std::make_unique<TGIFCommentExtension>(frame.get()));
  EXPECT_EQ(frame->RequiredVersion(), 2);

  TGIFHeader& header = image.Header();
  EXPECT_EQ(header.RequiredVersion(), 1);
  header.ScreenDescriptor().SetPixelAspectRatio(49);
  EXPECT_EQ(header.RequiredVersion(), 2);
  header.ScreenDescriptor().SetPixelAspectRatio(0);
  header.GlobalColors().AppendColor(clRed);
  header.GlobalColors().SetSortFlag(true);
  EXPECT_EQ(header.RequiredVersion(), 2);
}

TEST(GIFImage, WidthAndHeightSettersKeepEveryFrameInside) {
  TGIFImage image;
  // A 4 by 3 frame at (2, 1) reaches to x = 6 and y = 4, which are the smallest screen dimensions
  // the setters may accept. Width 5 and height 3 each fall one short.
  image.AddFrame(MakeFrame(image, 4, 3, 2, 2, 1));
  EXPECT_EQ(ErrorOf([&] { image.SetWidth(5); }), "Image width too small for contained frames");
  EXPECT_EQ(ErrorOf([&] { image.SetHeight(3); }), "Image height too small for contained frames");
  EXPECT_EQ(image.Width(), 6);
  EXPECT_EQ(image.Height(), 4);
  EXPECT_EQ(ErrorOf([&] { image.SetWidth(70000); }), "Invalid image dimensions");

  int changes = 0;
  image.OnChange = [&](TObject*) { ++changes; };
  // Setting the current width again is not a change, so OnChange stays silent. The two real
  // changes below notify once each.
  image.SetWidth(6);
  EXPECT_EQ(changes, 0);
  image.SetWidth(20);
  image.SetHeight(10);
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(image.Width(), 20);
}

TEST(GIFImage, AddFrameTakesFramesAndGraphicsOnly) {
  TGIFImage image;
  EXPECT_EQ(image.AddFrame(MakeFrame(image, 2, 2)), 0);
  // A graphic that is not a frame is converted into a new frame owned by this image. AddFrame
  // returns the index, here 1 after the frame at 0.
  TBitmap bitmap(3, 1, TPixelFormat::pf1bit);
  EXPECT_EQ(image.AddFrame(&bitmap), 1);
  EXPECT_EQ(image.Frames().Frame(1).Width(), 3);
  EXPECT_EQ(image.Frames().Frame(1).OwnerImage(), &image);

  TPicture picture;
  TGIFHeader header(nullptr);
  // The picture and the header are persistent objects but neither frames nor graphics. The casts
  // give the list one element type and make the null a typed pointer.
  for (TPersistent* neither :
       {static_cast<TPersistent*>(&picture), static_cast<TPersistent*>(&header), static_cast<TPersistent*>(nullptr)})
    EXPECT_EQ(ErrorOf([&] { image.AddFrame(neither); }), "Object type not supported for operation");
  EXPECT_EQ(image.Frames().Count(), 2);
}

TEST(GIFImage, AssigningItselfKeepsItAndNullEmptiesIt) {
  TGIFImage image;
  image.AddFrame(MakeFrame(image, 2, 2));
  // Assign has to notice its own address before it clears anything, or the frames would be gone
  // before they could be copied.
  image.Assign(&image);
  EXPECT_EQ(image.Frames().Count(), 1);
  image.Assign(nullptr);
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
}

TEST(GIFImage, AssigningAnotherImageCopiesHeaderFramesAndDisplaySettings) {
  TGIFImage source;
  source.Header().GlobalColors().AppendColor(clRed);
  source.Header().ScreenDescriptor().SetBackgroundColorIndex(0);
  source.AddFrame(MakeFrame(source, 2, 2));
  // No local colours, so this frame draws on the global table and its index 0 means the single red
  // entry. At (1, 1) with size 1 by 1 it ends at 2 and leaves the 2 by 2 screen unchanged.
  auto second = MakeFrame(source, 1, 1, 0, 1, 1);
  second->PixelAt(0, 0) = 0;
  source.AddFrame(std::move(second));
  source.painterPriority = 1;
  source.backdropColor = clBlue;
  source.paintFlags = 0x0003;
  source.reductionMethod = 7;
  source.ditherKind = 2;
  source.reductionDepth = 4;
  source.encoderKind = 1;
  source.playbackPercent = 50;
  std::vector<ProgressStep> source_steps;
  RecordProgress(source, source_steps);

  TGIFImage copy;
  std::vector<ProgressStep> own_steps;
  RecordProgress(copy, own_steps);
  copy.Assign(&source);

  ASSERT_EQ(copy.Frames().Count(), 2);
  EXPECT_EQ(copy.Width(), 2);
  EXPECT_EQ(copy.Header().GlobalColors().ColorAt(0), clRed);
  EXPECT_EQ(copy.Frames().Frame(1).Left(), 1);
  // Copied frames must point to the new image, since a frame reaches its screen and global table
  // through its owner.
  EXPECT_EQ(copy.Frames().Frame(1).OwnerImage(), &copy);
  EXPECT_EQ(copy.painterPriority, 1);
  EXPECT_EQ(copy.backdropColor, clBlue);
  EXPECT_EQ(copy.paintFlags, 0x0003);
  EXPECT_EQ(copy.reductionMethod, 7);
  EXPECT_EQ(copy.ditherKind, 2);
  // These stay the copy's own.
  EXPECT_EQ(copy.reductionDepth, 8);
  EXPECT_EQ(copy.encoderKind, 0);
  EXPECT_EQ(copy.playbackPercent, 100);

  // The copy reports through the source's handler, and keeps its own.
  const std::vector<ProgressStep> expected = {
      {&copy, TProgressStage::psStarting, 0, false, "Copying..."},
      {&copy, TProgressStage::psRunning, 50, false, "Copying..."},
      {&copy, TProgressStage::psRunning, 100, false, "Copying..."},
      {&copy, TProgressStage::psEnding, 100, false, "Copying..."},
  };
  EXPECT_EQ(source_steps, expected);
  EXPECT_TRUE(own_steps.empty());
  TMemoryStream out;
  // Saving afterwards reaches the copy's own handler, which shows that the source's handler was
  // used for the duration of the assignment and then given up.
  copy.SaveToStream(out);
  EXPECT_FALSE(own_steps.empty());
}

TEST(GIFImage, ASourceNeitherFrameNorGraphicCanCopyIsRefused) {
  TGIFImage image;
  image.AddFrame(MakeFrame(image, 2, 2));
  TGIFHeader header(nullptr);
  EXPECT_THROW(image.Assign(&header), EConvertError);
  // The old content is already gone when the conversion error is raised, so a failed Assign does
  // not preserve the previous picture.
  EXPECT_TRUE(image.Empty());
}

TEST(GIFImage, PaletteComesFromTheGlobalTableTheFirstFrameOrTheFixedCube) {
  TGIFImage image;
  EXPECT_EQ(image.Palette(), nullptr);  // no frame, no table

  image.AddFrame(std::make_unique<TGIFSubImage>(&image));
  // A frame without any colours is an error, unlike the image without frames above, which gives
  // null.
  EXPECT_EQ(ErrorOf([&] { image.Palette(); }), "No global or local color table defined");

  image.Frames().Frame(0).LocalColors().AppendColor(clRed);
  ASSERT_NE(image.Palette(), nullptr);
  EXPECT_EQ(image.Palette()->entries.at(0).ToColor(), clRed);

  image.Header().GlobalColors().AppendColor(clBlue);
  image.Header().GlobalColors().AppendColor(clLime);
  // Adding global colours replaced the palette built from the frame's single red entry, without a
  // call to SetPalette.
  ASSERT_EQ(image.Palette()->Count(), 2u);
  EXPECT_EQ(image.Palette(), image.Palette());  // kept once built

  // Dithering to the 216-colour cube, on any display or on palette
  // displays only.
  image.paintFlags = gif_paint::kDither;
  // Passing null drops the kept palette, so the next Palette call builds one under the new flags.
  image.SetPalette(nullptr);
  EXPECT_EQ(image.Palette()->Count(), 216u);
  image.paintFlags = gif_defaults::kPaintFlags;
  image.SetPalette(nullptr);
  EXPECT_EQ(image.Palette()->Count(), 2u);
  // The bit depth is a global setting, so the destructor puts 32 back however the test is left,
  // and later tests do not run on a palette display.
  struct PaletteDisplay {
    PaletteDisplay() { SetScreenBitsPerPixelForTesting(8); }
    ~PaletteDisplay() { SetScreenBitsPerPixelForTesting(32); }
  } palette_display;
  image.SetPalette(nullptr);
  EXPECT_EQ(image.Palette()->Count(), 216u);
  // The frame keeps a palette of its own, which has to be dropped separately from the image's.
  image.Frames().Frame(0).SetPalette(nullptr);
  EXPECT_EQ(image.Frames().Frame(0).Palette()->Count(), 216u);
}

TEST(GIFFrame, AssignFromAFrameCopiesEverythingIncludingExtensions) {
  TGIFImage image;
  auto source = MakeFrame(image, 3, 2, 4);
  source->PixelAt(2, 1) = 3;
  source->SetInterlaced(true);
  source->LocalColors().SetSortFlag(true);
  auto control = std::make_unique<TGIFGraphicControlExtension>(source.get());
  control->SetTransparent(true);
  control->SetTransparentColorIndex(3);
  control->SetDelay(25);
  source->Extensions().Add(std::move(control));
  auto comment = std::make_unique<TGIFCommentExtension>(source.get());
  comment->commentLines = {"made here"};
  source->Extensions().Add(std::move(comment));

  TGIFSubImage copy(&image);
  copy.Assign(source.get());
  EXPECT_EQ(copy.Width(), 3);
  EXPECT_TRUE(copy.Interlaced());
  EXPECT_EQ(copy.PixelAt(2, 1), 3);
  EXPECT_EQ(copy.LocalColors().EntryCount(), 4);
  EXPECT_TRUE(copy.LocalColors().SortFlag());
  EXPECT_TRUE(copy.HasTransparency());
  ASSERT_EQ(copy.Extensions().Count(), 2);
  ASSERT_NE(copy.ControlBlock(), nullptr);
  // The control block is the very object in the copy's list, not a second copy, so changes made
  // through either route agree.
  EXPECT_EQ(copy.ControlBlock(), &copy.Extensions().Extension(0));
  EXPECT_EQ(copy.ControlBlock()->TransparentColorIndex(), 3);
  EXPECT_EQ(copy.ControlBlock()->Delay(), 25);
  EXPECT_EQ(copy.ControlBlock()->OwnerFrame(), &copy);
  auto* copied_comment = dynamic_cast<TGIFCommentExtension*>(&copy.Extensions().Extension(1));
  ASSERT_NE(copied_comment, nullptr);
  EXPECT_EQ(copied_comment->commentLines, std::vector<std::string>{"made here"});

  // Self-assignment neither loses the extensions nor appends them a second time.
  copy.Assign(&copy);
  EXPECT_EQ(copy.Extensions().Count(), 2);
  copy.Assign(nullptr);
  EXPECT_TRUE(copy.Empty());
  EXPECT_EQ(copy.Extensions().Count(), 0);
  // The shortcut to the control block must be cleared together with the list that owned it, or it
  // would dangle.
  EXPECT_EQ(copy.ControlBlock(), nullptr);
  EXPECT_FALSE(copy.HasTransparency());
}

TEST(GIFFrame, AFrameHoldingOnlyExtensionsKeepsThemWhenCopied) {
  TGIFImage image;
  TGIFSubImage source(&image);
  auto comment = std::make_unique<TGIFCommentExtension>(&source);
  comment->commentLines = {"after the last image"};
  source.Extensions().Add(std::move(comment));
  ASSERT_TRUE(source.Empty());

  TGIFSubImage copy(&image);
  // The source has no pixels, so Assign may not treat an empty frame as nothing to copy.
  copy.Assign(&source);
  ASSERT_EQ(copy.Extensions().Count(), 1);
  EXPECT_EQ(static_cast<TGIFCommentExtension&>(copy.Extensions().Extension(0)).commentLines,
            std::vector<std::string>{"after the last image"});
}

TEST(GIFImage, SavingReportsProgressPerFrameAndEndsAlsoOnFailure) {
  TGIFImage image;
  image.AddFrame(MakeFrame(image, 1, 1));
  image.AddFrame(MakeFrame(image, 1, 1));
  image.AddFrame(MakeFrame(image, 1, 1));
  std::vector<ProgressStep> steps;
  RecordProgress(image, steps);
  TMemoryStream out;
  image.SaveToStream(out);
  // Start and end are sent by the image, the steps between by its frame list. After frames 1, 2
  // and 3 of 3 the percentages are 33, 67 (66.7 rounded) and 100.
  TObject* list = &image.Frames();
  const std::vector<ProgressStep> expected = {
      {&image, TProgressStage::psStarting, 0, false, "Saving..."},
      {list, TProgressStage::psRunning, 33, false, "Saving..."},
      {list, TProgressStage::psRunning, 67, false, "Saving..."},
      {list, TProgressStage::psRunning, 100, false, "Saving..."},
      {&image, TProgressStage::psEnding, 100, true, "Saving..."},
  };
  EXPECT_EQ(steps, expected);

  steps.clear();
  image.Frames().Frame(1).PixelAt(0, 0) = 5;  // beyond its two colours
  EXPECT_THROW(image.SaveToStream(out), GIFException);
  // Start, 33 for the first frame, then the end: a frame is reported once it is written, so the
  // failing second one adds no step. Ending with 0 instead of 100 tells a failure from a finished
  // save.
  ASSERT_EQ(steps.size(), 3u);
  EXPECT_EQ(steps.back(), (ProgressStep{&image, TProgressStage::psEnding, 0, true, "Saving..."}));
}

TEST(GIFImage, ResetDropsFramesTablesAndTheScreen) {
  TGIFImage image;
  image.Header().GlobalColors().AppendColor(clRed);
  image.AddFrame(MakeFrame(image, 5, 5, 16));
  // The 5 by 5 screen came from sizing the frame, so Reset has to clear the screen descriptor as
  // well as the frame list.
  image.Reset();
  EXPECT_TRUE(image.Empty());
  EXPECT_EQ(image.Width(), 0);
  EXPECT_EQ(image.Header().GlobalColors().EntryCount(), 0);
  EXPECT_EQ(image.Header().ScreenDescriptor().PackedFields(), 0x77);
}

TEST(GIFLists, DeleteDestroysRemoveHandsTheItemBack) {
  TGIFImage image;
  image.AddFrame(MakeFrame(image, 1, 1));
  image.AddFrame(MakeFrame(image, 2, 1));
  TGIFSubImage* second = &image.Frames().Frame(1);
  // Ownership passes to taken, which keeps the frame alive, so second still points to a live
  // object when it is looked up again below. A frame no longer in the list gives null, not an
  // error.
  std::unique_ptr<TGIFSubImage> taken = image.Frames().Remove(second);
  EXPECT_EQ(taken.get(), second);
  EXPECT_EQ(image.Frames().Count(), 1);
  EXPECT_EQ(image.Frames().Remove(second), nullptr);
  EXPECT_EQ(image.Frames().IndexOf(&image.Frames().Frame(0)), 0);
  image.Frames().Delete(0);
  EXPECT_EQ(image.Frames().Count(), 0);
}

}  // namespace
}  // namespace mirelo
