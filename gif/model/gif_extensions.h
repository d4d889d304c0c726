// GIF89a extension blocks: Graphic Control, Plain Text, Comment and
// Application Extensions, with the looping extension and raw application
// data.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/coding/gif_records.h"
#include "gif/model/gif_item.h"

namespace mirelo {

class TGIFExtension;
class TGIFSubImage;

// A class of extension blocks as the reader sees it: how to make an object
// of it, and how to refine the choice by looking at the block (the
// application extension chooses its subclass by identifier).
struct TGIFExtensionClass {
  const char* name;
  // Null for a class that cannot read a block by itself.
  std::unique_ptr<TGIFExtension> (*create)(TGIFSubImage* owner_frame);
  // With the stream just after the label: the class that should read the
  // block, possibly `self`, or null.
  const TGIFExtensionClass* (*resolveSubclass)(const TGIFExtensionClass& self, TStream& stream);
};

class TGIFExtension : public TGIFItem {
 public:
  static constexpr uint8_t kIntroducer = 0x21;

  explicit TGIFExtension(TGIFSubImage* owner_frame);
  const char* ClassName() const override { return "TGIFExtension"; }

  int RequiredVersion() const override { return kGIFVersion89a; }
  virtual uint8_t ExtensionLabel() const = 0;
  TGIFSubImage* OwnerFrame() const { return ownerFrame; }

  // With the stream just after an Extension Introducer: the class that must
  // read the block, or null. The stream position is kept.
  static const TGIFExtensionClass* ClassForBlock(TStream& stream);
  // The base answer: the class itself, without reading.
  static const TGIFExtensionClass* ResolveOwnClass(const TGIFExtensionClass& self, TStream& stream);

 protected:
  // Writes the introducer and the label.
  void WriteIntroducer(TStream& stream) const;
  // Reads the introducer and the label and checks both.
  void ReadIntroducer(TStream& stream) const;

  TGIFSubImage* ownerFrame;  // not owned; null for a free-standing extension
};

class TGIFGraphicControlExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xF9;
  static const TGIFExtensionClass& StaticClass();

  // Becomes the owner frame's control block when the frame has none.
  explicit TGIFGraphicControlExtension(TGIFSubImage* owner_frame);
  ~TGIFGraphicControlExtension() override;
  const char* ClassName() const override { return "TGIFGraphicControlExtension"; }
  uint8_t ExtensionLabel() const override { return kLabel; }

  void SaveToStream(TStream& stream) override;
  // A block cut short only warns.
  void LoadFromStream(TStream& stream) override;

  bool Transparent() const;
  // Also marks the owner frame transparent or opaque.
  void SetTransparent(bool value);
  uint8_t TransparentColorIndex() const { return controlRecord.TransparentColorIndex(); }
  // An index beyond the frame's colour table warns and stores 0.
  void SetTransparentColorIndex(uint8_t index);
  // Hundredths of a second.
  uint16_t Delay() const { return controlRecord.DelayTime(); }
  void SetDelay(uint16_t value) { controlRecord.SetDelayTime(value); }
  bool UserInput() const;
  uint8_t Disposal() const;
  // Keeps the low three bits of the value.
  void SetDisposal(uint8_t value);

  const TGraphicControlRecord& ControlRecord() const { return controlRecord; }

 private:
  TGraphicControlRecord controlRecord;
};

class TGIFTextExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0x01;
  static const TGIFExtensionClass& StaticClass();

  explicit TGIFTextExtension(TGIFSubImage* owner_frame);
  const char* ClassName() const override { return "TGIFTextExtension"; }
  uint8_t ExtensionLabel() const override { return kLabel; }

  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  std::vector<std::string> textLines;
  TPlainTextRecord textRecord;
};

class TGIFCommentExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xFE;
  static const TGIFExtensionClass& StaticClass();

  using TGIFExtension::TGIFExtension;
  const char* ClassName() const override { return "TGIFCommentExtension"; }
  uint8_t ExtensionLabel() const override { return kLabel; }

  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;

  std::vector<std::string> commentLines;
};

class TGIFApplicationExtension : public TGIFExtension {
 public:
  static constexpr uint8_t kLabel = 0xFF;
  static constexpr uint8_t kIdentityBlockSize = 11;
  static const TGIFExtensionClass& StaticClass();
  // Chooses the subclass from the identifier that follows the label.
  static const TGIFExtensionClass* ResolveApplicationClass(const TGIFExtensionClass& self, TStream& stream);

  using TGIFExtension::TGIFExtension;
  const char* ClassName() const override { return "TGIFApplicationExtension"; }
  uint8_t ExtensionLabel() const override { return kLabel; }

  void SaveToStream(TStream& stream) override;
  void LoadFromStream(TStream& stream) override;
  // The data sub-blocks after the identity, with their terminator.
  virtual void WritePayload(TStream& stream) = 0;
  virtual void ReadPayload(TStream& stream) = 0;

  // "NETSCAPE2.0": the 8-byte identifier followed by the 3-byte code.
  std::string Identity() const;
  // Sets the identity from up to 11 characters (the rest is zero).
  void SetIdentity(const std::string& identity);
  const TApplicationIdentity& AppIdentity() const { return appIdentity; }

 protected:
  TApplicationIdentity appIdentity;
};

// One raw data sub-block.
class TGIFBlock {
 public:
  explicit TGIFBlock(uint8_t length);
  uint8_t Length() const { return blockLength; }
  uint8_t* Data() { return blockBytes.get(); }
  const uint8_t* Data() const { return blockBytes.get(); }
  // The length byte and the bytes.
  void SaveToStream(TStream& stream) const;
  // Exactly Length() bytes.
  void LoadFromStream(TStream& stream);

 private:
  uint8_t blockLength;
  std::unique_ptr<uint8_t[]> blockBytes;
};

// An application extension this codec does not interpret, kept as its data
// sub-blocks.
class TGIFUnknownAppExtension : public TGIFApplicationExtension {
 public:
  static const TGIFExtensionClass& StaticClass();

  using TGIFApplicationExtension::TGIFApplicationExtension;
  const char* ClassName() const override { return "TGIFUnknownAppExtension"; }

  void WritePayload(TStream& stream) override;
  void ReadPayload(TStream& stream) override;

  std::vector<std::unique_ptr<TGIFBlock>> dataBlocks;
};

// The looping extension ("NETSCAPE2.0"): how often an animation repeats.
class TGIFAppExtNSLoop : public TGIFApplicationExtension {
 public:
  static constexpr uint8_t kLoopSubBlockId = 1;
  static constexpr uint8_t kBufferSubBlockId = 2;
  static const TGIFExtensionClass& StaticClass();

  explicit TGIFAppExtNSLoop(TGIFSubImage* owner_frame);
  const char* ClassName() const override { return "TGIFAppExtNSLoop"; }

  void WritePayload(TStream& stream) override;
  void ReadPayload(TStream& stream) override;

  uint16_t loopCount = 0;   // 0 loops forever
  uint32_t bufferHint = 0;  // 0 when absent
};

// Sub-blocks of text: each line cut into pieces of at most 255 bytes (an
// empty line writes nothing), then the terminator.
void WriteTextSubBlocks(TStream& stream, const std::vector<std::string>& lines);
// One line per sub-block, cut at a zero byte; the terminator is consumed.
void ReadTextLines(TStream& stream, std::vector<std::string>& lines);

}  // namespace mirelo
