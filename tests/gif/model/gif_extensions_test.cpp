/*
 * Feeds hand-built byte sequences to the GIF extension reader, header and trailer and checks the
 * resulting objects, the warnings and the position where reading stopped. Fixture.Read runs a
 * frame's extension list over the bytes; the class comes from the label, or from the 11-byte
 * identity for application blocks, and At then fetches the object by index and class. Damage shows
 * up as an exception, whose text ErrorOf captures, or as a warning in Fixture.warnings, so the
 * tests on damage look at both. A few tests build graphic controls directly to check their link to
 * the frame and their packed bits.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "gif/gifimage.h"
#include "gif/io/extension_reader.h"
#include "platform/stream.h"
#include "tests/gif/model_test_support.h"

namespace mirelo {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::ErrorOf;
using testing::Text;

// A frame of an image that records its warnings.
struct Fixture {
  TGIFImage image;
  TGIFSubImage frame{&image};
  std::vector<std::string> warnings;
  Fixture() {
    image.warningHandler = [this](TObject*, int, const std::string& message) { warnings.push_back(message); };
  }
  // Reads the bytes as the extensions in front of an image; returns where
  // the stream stopped.
  int64_t Read(const Bytes& bytes) {
    TSpanStream stream(bytes);
    frame.Extensions().LoadFromStream(stream, frame);
    return stream.Position();
  }
  template <typename T>
  T& At(int index) {
    auto* extension = dynamic_cast<T*>(&frame.Extensions().Extension(index));
    EXPECT_NE(extension, nullptr) << "extension " << index << " has another class";
    return *extension;
  }
};

TEST(GIFGraphicControl, TheFirstOneBecomesTheControlBlockAndLeavesCleanly) {
  Fixture f;
  auto first = std::make_unique<TGIFGraphicControlExtension>(&f.frame);
  auto second = std::make_unique<TGIFGraphicControlExtension>(&f.frame);
  // Constructing the object is enough to register it with the frame; neither extension is added to
  // the frame's list here.
  EXPECT_EQ(f.frame.ControlBlock(), first.get());
  EXPECT_EQ(first->ControlRecord().BlockSize(), 4);
  first->SetTransparent(true);
  EXPECT_TRUE(f.frame.HasTransparency());
  // Destroying an extension that is not the control block must leave the first one in place;
  // destroying the control block itself must clear the frame's pointer, or it would dangle.
  second.reset();
  EXPECT_EQ(f.frame.ControlBlock(), first.get());
  first.reset();
  EXPECT_EQ(f.frame.ControlBlock(), nullptr);
  EXPECT_FALSE(f.frame.HasTransparency());
}

TEST(GIFGraphicControl, SettersKeepTheirNeighbouringBits) {
  Fixture f;
  TGIFGraphicControlExtension control(&f.frame);
  control.SetTransparent(true);
  control.SetDisposal(2);
  // Disposal occupies bits 2 to 4 and transparency bit 0: 2 << 2 is 8, plus 1 gives 0x09.
  EXPECT_EQ(control.ControlRecord().PackedFields(), 0x09);
  control.SetDisposal(0xFB);  // only the low three bits count
  EXPECT_EQ(control.Disposal(), 3);
  EXPECT_TRUE(control.Transparent());
  control.SetTransparent(false);
  // 0xFB masked to three bits is 3, and 3 << 2 is 0x0C, which is what remains once the transparent
  // bit is cleared.
  EXPECT_EQ(control.ControlRecord().PackedFields(), 0x0C);
  EXPECT_FALSE(f.frame.HasTransparency());
  EXPECT_FALSE(control.UserInput());
  control.SetDelay(0x1234);
  EXPECT_EQ(control.ControlRecord().U8(2), 0x34);
  EXPECT_EQ(control.ControlRecord().U8(3), 0x12);
}

TEST(GIFGraphicControl, ATransparentIndexBeyondTheTableWarnsAndBecomesZero) {
  Fixture f;
  TGIFGraphicControlExtension control(&f.frame);
  control.SetTransparentColorIndex(200);  // no table yet: nothing to check against
  EXPECT_EQ(control.TransparentColorIndex(), 200);
  for (int i = 0; i < 4; ++i) f.frame.LocalColors().AppendColor(RGB(static_cast<uint8_t>(i), 0, 0));
  control.SetTransparentColorIndex(3);
  EXPECT_EQ(control.TransparentColorIndex(), 3);
  EXPECT_TRUE(f.warnings.empty());
  // Four entries make 3 the last valid index, so 4 is the first one to be rejected.
  control.SetTransparentColorIndex(4);
  EXPECT_EQ(control.TransparentColorIndex(), 0);
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Invalid color index"});
}

TEST(GIFExtensionReader, ReadsEachKindOfBlockAndStopsAtTheImage) {
  Fixture f;
  // The trailing 0x2C is the image separator. Packed byte 0x05 holds the transparent bit and
  // disposal 1, and two-byte numbers are low byte first, so 0x0A, 0x00 is a delay of 10.
  const Bytes bytes =
      Concat({{0x21, 0xF9, 0x04, 0x05, 0x0A, 0x00, 0x07, 0x00},                                 // transparent, delay 10
              {0x21, 0x01, 0x0C, 1, 0, 2, 0, 30, 0, 40, 0, 8, 16, 3, 4, 0x02, 'h', 'i', 0x00},  // plain text
              {0x21, 0xFE, 10},
              Text("0123456789"),
              {20},
              Text("abcdefghij"),
              Text("klmnopqrst"),
              {0x00},
              {0x21, 0xFF, 0x0B},
              Text("NETSCAPE2.0"),
              {0x03, 0x01, 0x05, 0x00, 0x00},
              {0x21, 0xFF, 0x0B},
              Text("MIRELO01XYZ"),
              {0x02, 0xAA, 0xBB, 0x01, 0xCC, 0x00},
              {0x2C}});
  // The reader stops in front of the separator, leaving it for whoever reads the image.
  EXPECT_EQ(f.Read(bytes), static_cast<int64_t>(bytes.size()) - 1);
  ASSERT_EQ(f.frame.Extensions().Count(), 5);

  auto& control = f.At<TGIFGraphicControlExtension>(0);
  EXPECT_EQ(f.frame.ControlBlock(), &control);
  EXPECT_TRUE(f.frame.HasTransparency());
  EXPECT_EQ(control.Delay(), 10);
  EXPECT_EQ(control.TransparentColorIndex(), 7);
  EXPECT_EQ(control.Disposal(), 1);

  auto& text = f.At<TGIFTextExtension>(1);
  EXPECT_EQ(text.textRecord.GridLeft(), 1);
  EXPECT_EQ(text.textRecord.GridHeight(), 40);
  EXPECT_EQ(text.textRecord.BackgroundColorIndex(), 4);
  EXPECT_EQ(text.textLines, std::vector<std::string>{"hi"});

  // Each comment sub-block becomes one line: the 10-byte block gives the first and the 20-byte
  // block, written as two texts, the second.
  EXPECT_EQ(f.At<TGIFCommentExtension>(2).commentLines,
            (std::vector<std::string>{"0123456789", "abcdefghijklmnopqrst"}));
  EXPECT_EQ(f.At<TGIFAppExtNSLoop>(3).loopCount, 5);

  auto& unknown = f.At<TGIFUnknownAppExtension>(4);
  EXPECT_EQ(unknown.Identity(), "MIRELO01XYZ");
  // Unknown application data keeps its sub-block boundaries, two bytes and then one, instead of
  // being joined.
  ASSERT_EQ(unknown.dataBlocks.size(), 2u);
  EXPECT_EQ(unknown.dataBlocks[0]->Length(), 2);
  EXPECT_EQ(unknown.dataBlocks[0]->Data()[1], 0xBB);
  EXPECT_EQ(unknown.dataBlocks[1]->Data()[0], 0xCC);
  EXPECT_TRUE(f.warnings.empty());
}

TEST(GIFExtensionReader, LoopSubBlocksAreCheckedForTheirLength) {
  const Bytes head = Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0")});
  {
    Fixture f;
    // The sub-block with identifier 2 carries a four-byte buffer hint, low byte first: 00 10 00 00
    // is 0x1000.
    f.Read(Concat({head, {0x01, 0x07, 0x05, 0x02, 0x00, 0x10, 0x00, 0x00, 0x00}}));
    auto& loop = f.At<TGIFAppExtNSLoop>(0);
    EXPECT_EQ(loop.loopCount, 0);  // the (1, 7) sub-block is skipped
    EXPECT_EQ(loop.bufferHint, 0x1000u);
  }
  {
    // Too short for its identifier: the block is damaged and left out.
    Fixture f;
    // Identifier 1 needs a two-byte loop count after it, but a length of 2 leaves one byte. No
    // exception reaches the caller; the damage surfaces as a warning.
    EXPECT_EQ(ErrorOf([&] { f.Read(Concat({head, {0x02, 0x01, 0x05, 0x00}})); }), "(no error)");
    EXPECT_EQ(f.frame.Extensions().Count(), 0);
    EXPECT_EQ(f.warnings, std::vector<std::string>{"Invalid GIF data"});
  }
  {
    // "ANIMEXTS1.0" is the same extension under another name.
    Fixture f;
    f.Read(Concat({{0x21, 0xFF, 0x0B}, Text("ANIMEXTS1.0"), {0x03, 0x01, 0x02, 0x00, 0x00}}));
    EXPECT_EQ(f.At<TGIFAppExtNSLoop>(0).loopCount, 2);
  }
}

TEST(GIFExtensionReader, ZeroBytesCutCommentLines) {
  Fixture f;
  f.Read(Concat({{0x21, 0xFE, 5, 'a', 'b', 0, 'c', 'd', 0}}));
  // The line ends at the first zero, so c and d are lost, not turned into a second line.
  EXPECT_EQ(f.At<TGIFCommentExtension>(0).commentLines, std::vector<std::string>{"ab"});
}

TEST(GIFExtensionReader, ATenByteIdentityBlockIsKeptAsUnknownData) {
  Fixture f;
  // The block is one byte short: the following length byte completes the
  // identity and is read again as the first sub-block's length.
  f.Read(Concat({{0x21, 0xFF, 0x0A}, Text("ABCDEFGHIJ"), {0x02, 0x11, 0x22, 0x00}}));
  auto& unknown = f.At<TGIFUnknownAppExtension>(0);
  // Byte 0x02 does double duty: it is the eleventh identity character and also the length of the
  // block 0x11, 0x22.
  EXPECT_EQ(unknown.Identity(), std::string("ABCDEFGHIJ\x02"));
  ASSERT_EQ(unknown.dataBlocks.size(), 1u);
  EXPECT_EQ(unknown.dataBlocks[0]->Data()[1], 0x22);
}

// A block cut off by the end of the data fails; a whole block that cannot be
// read as its label says is left out with a warning, and reading goes on
// after it, where its sub-block sizes end it.
TEST(GIFExtensionReader, DamagedBlocksFailOrAreSkipped) {
  const std::string none = "(no error)";
  const std::string malformed = "Malformed extension block skipped";
  // Placed after a damaged block, it shows that reading resumed at the right byte: its 0x2C must
  // be where the run stops.
  const Bytes image = {0x2C, 0, 0};
  struct Case {
    const char* name;
    Bytes bytes;
    std::string error;
    std::vector<std::string> warnings;
    int64_t position;  // where the run ends: -1 for the end of the bytes
  };
  // Positions count from the introducer to the byte after the block. The 12-byte application block
  // takes 3 + 12 + 1 = 16 bytes; the unterminated graphic control takes 3 + 4 = 7, since the 0x2C
  // that follows is not taken as a sub-block length.
  const std::vector<Case> cases = {
      {"only the introducer", {0x21}, "Premature end of data", {}, 0},
      {"no application block size", {0x21, 0xFF}, "Premature end of data", {}, 0},
      {"application identity cut short", Concat({{0x21, 0xFF, 0x0B}, Text("NETS")}), "Premature end of data", {}, 0},
      {"text record cut short", {0x21, 0x01, 0x0C, 1, 2, 3}, "Premature end of data", {}, 0},
      {"comment cut short", {0x21, 0xFE, 0x05, 'a'}, "Premature end of data", {}, 0},
      {"unknown label", Concat({{0x21, 0x42, 0x01, 0x07, 0x00}, image}), none, {"Unknown extension type"}, 5},
      {"application block of 12 bytes",
       Concat({{0x21, 0xFF, 0x0C}, Text("ABCDEFGHIJKL"), {0x00}, image}),
       none,
       {"Unsupported Application Extension block size"},
       16},
      {"application block of 3 bytes",
       Concat({{0x21, 0xFF, 0x03, 'a', 'b', 'c', 0x00}, image}),
       none,
       {"Unsupported Application Extension block size"},
       7},
      {"graphic control of block size 3", Concat({{0x21, 0xF9, 0x03, 1, 0, 0, 0x00}, image}), none, {malformed}, 7},
      {"graphic control of block size 5",
       Concat({{0x21, 0xF9, 0x05, 1, 0, 0, 7, 9, 0x00}, image}),
       none,
       {malformed},
       9},
      {"graphic control of block size 10",
       Concat({{0x21, 0xF9, 0x0A, 1, 0, 0, 7, 0, 0, 0, 0, 0, 0, 0x00}, image}),
       none,
       {malformed},
       14},
      {"graphic control of two sub-blocks",
       Concat({{0x21, 0xF9, 0x04, 1, 0, 0, 7, 0x01, 0x00, 0x00}, image}),
       none,
       {malformed},
       10},
      // The terminator some writers leave out: the block ends before the
      // image separator instead of swallowing 44 bytes of the image.
      {"graphic control left unterminated", Concat({{0x21, 0xF9, 0x04, 1, 0, 0, 7}, image}), none, {malformed}, 7},
      {"graphic control left unterminated before an extension",
       Concat({{0x21, 0xF9, 0x04, 1, 0, 0, 7}, {0x21, 0xFE, 0x01, 'x', 0x00}}),
       none,
       {malformed},
       -1},
      {"looping extension left unterminated",
       Concat({{0x21, 0xFF, 0x0B}, Text("NETSCAPE2.0"), {0x03, 0x01, 0x05, 0x00}, image}),
       none,
       {malformed},
       18},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Fixture f;
    int64_t position = 0;
    EXPECT_EQ(ErrorOf([&] { position = f.Read(c.bytes); }), c.error);
    EXPECT_EQ(f.warnings, c.warnings);
    // Where loading throws, position keeps its initial 0 and says nothing, so it is compared for
    // the recovered cases alone.
    if (c.error == none) {
      EXPECT_EQ(position, c.position < 0 ? static_cast<int64_t>(c.bytes.size()) : c.position);
      // A damaged block leaves nothing behind: no control block, no
      // transparency from a graphic control that was skipped.
      const int kept = c.position < 0 ? 1 : 0;
      // In the case marked -1 a valid comment follows the damaged block, so one extension is kept
      // there.
      EXPECT_EQ(f.frame.Extensions().Count(), kept);
      EXPECT_EQ(f.frame.ControlBlock(), nullptr);
      EXPECT_FALSE(f.frame.HasTransparency());
    }
  }
}

TEST(GIFExtensionReader, ObjectsCheckTheirIntroducerAndLabel) {
  Fixture f;
  TGIFCommentExtension comment(&f.frame);
  // The introducer is right and only the label differs; the second input reverses that, so each
  // check is reached on its own.
  const Bytes wrong_label = {0x21, 0xF9, 0x00};
  TSpanStream a(wrong_label);
  EXPECT_EQ(ErrorOf([&] { comment.LoadFromStream(a); }),
            "Internal error: Extension Instance does not match Extension Label");
  const Bytes no_introducer = {0x2C, 0xFE, 0x00};
  TSpanStream b(no_introducer);
  EXPECT_EQ(ErrorOf([&] { comment.LoadFromStream(b); }), "Invalid extension introducer");
}

TEST(GIFExtensionReader, AShortGraphicControlBlockOnlyWarns) {
  Fixture f;
  // The block announces four bytes and the data ends after two. Unlike a comment or text record
  // cut short, it stays in the list with a warning, but the transparent bit that did arrive has no
  // effect.
  f.Read({0x21, 0xF9, 0x04, 0x01, 0x00});
  ASSERT_EQ(f.frame.Extensions().Count(), 1);
  EXPECT_FALSE(f.frame.HasTransparency());
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Premature end of data"});
}

TEST(GIFExtensionReader, AStrayByteAfterAnExtensionEndsTheRunWithAWarning) {
  Fixture f;
  const Bytes bytes = {0x21, 0xFE, 0x00, 0x00, 0x2C};
  // The empty comment takes three bytes. The stray zero at offset 3 is not consumed, so the
  // position still points at it.
  EXPECT_EQ(f.Read(bytes), 3);
  EXPECT_EQ(f.frame.Extensions().Count(), 1);
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Invalid extension introducer"});
}

TEST(GIFExtensionReader, RegistriesAnswerWithTheLatestRegistration) {
  TExtensionList labels;
  EXPECT_EQ(labels.ClassForLabel(0xFE), nullptr);
  labels.Register(0xFE, TGIFCommentExtension::StaticClass());
  // A second registration under the same label takes over from the first, so the order of
  // registration decides which class is used.
  labels.Register(0xFE, TGIFTextExtension::StaticClass());
  EXPECT_EQ(labels.ClassForLabel(0xFE), &TGIFTextExtension::StaticClass());
  EXPECT_EQ(ExtensionRegistry().ClassForLabel(0xF9), &TGIFGraphicControlExtension::StaticClass());

  TAppExtensionList::Identity netscape{};
  const std::string name = "NETSCAPE2.0";
  // The name has exactly the 11 characters an identity holds, so the copy fills the array with no
  // terminator.
  std::copy(name.begin(), name.end(), netscape.begin());
  EXPECT_EQ(AppExtensionRegistry().ClassForIdentity(netscape), &TGIFAppExtNSLoop::StaticClass());
  netscape[0] = 'n';  // identities are compared exactly
  EXPECT_EQ(AppExtensionRegistry().ClassForIdentity(netscape), nullptr);
}

TEST(GIFHeaderReader, AcceptsAnyCaseAnyVersionAndAFourBytePrefix) {
  // Width 2, height 3, packed byte 0x80 (global table present, size code 0, so 2 entries),
  // background index 1 and a zero aspect byte, then the 2 x 3 colour bytes.
  const Bytes screen = {0x02, 0x00, 0x03, 0x00, 0x80, 0x01, 0x00, 1, 2, 3, 4, 5, 6};
  for (const Bytes& start : {Text("gif87a"), Text("GIFxyz"), Concat({{9, 9, 9, 9}, Text("GIF89a")})}) {
    TGIFHeader header(nullptr);
    const Bytes bytes = Concat({start, screen});
    TSpanStream stream(bytes);
    header.LoadFromStream(stream);
    EXPECT_EQ(header.Width(), 2);
    EXPECT_EQ(header.Height(), 3);
    EXPECT_EQ(header.ScreenDescriptor().BackgroundColorIndex(), 1);
    ASSERT_EQ(header.GlobalColors().EntryCount(), 2);
    EXPECT_EQ(header.GlobalColors().ColorAt(1), RGB(4, 5, 6));
    EXPECT_EQ(stream.Position(), static_cast<int64_t>(bytes.size()));
  }
}

TEST(GIFHeaderReader, RejectsMisplacedSignaturesAndShortFiles) {
  struct Case {
    Bytes bytes;
    std::string error;
  };
  // A two-byte prefix is refused although a four-byte one is accepted. PNG89a1 runs out of data
  // instead, as its 7 bytes cannot hold a prefix and a signature, 4 + 6 = 10. The last input has
  // size code 1, which asks for 4 entries or 12 bytes, and supplies 3.
  const std::vector<Case> cases = {
      {Concat({{9, 9}, Text("GIF89a"), {1, 0, 1, 0, 0, 0, 0, 0, 0, 0}}), "Invalid GIF signature"},
      {Text("PNG89a1"), "Premature end of data"},
      {Concat({Text("GIF89a"), {1, 0, 1}}), "Premature end of data"},
      {Concat({Text("GIF89a"), {1, 0, 1, 0, 0x81, 0, 0, 1, 2, 3}}), "Premature end of data"},
  };
  for (const Case& c : cases) {
    TGIFHeader header(nullptr);
    TSpanStream stream(c.bytes);
    EXPECT_EQ(ErrorOf([&] { header.LoadFromStream(stream); }), c.error) << ::testing::PrintToString(c.bytes);
  }
}

TEST(GIFTrailer, ADifferentLastByteWarnsAndAMissingOneIsAccepted) {
  Fixture f;
  TGIFTrailer trailer(&f.image);
  const Bytes wrong = {0x00};
  TSpanStream a(wrong);
  trailer.LoadFromStream(a);
  const Bytes none;
  TSpanStream b(none);
  trailer.LoadFromStream(b);
  const Bytes right = {0x3B};
  TSpanStream c(right);
  trailer.LoadFromStream(c);
  // The list covers all three loads: the wrong byte warned once, while the empty stream and 0x3B
  // added nothing.
  EXPECT_EQ(f.warnings, std::vector<std::string>{"Invalid Image trailer"});
}

}  // namespace
}  // namespace mirelo
