#include "gif/io/extension_reader.h"

#include <cstring>
#include <optional>
#include <string>
#include <string_view>

#include "gif/base/gif_exception.h"
#include "gif/coding/gif_block_walker.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_lists.h"
#include "platform/stream.h"

namespace mirelo {

namespace {

// Some old encoders wrote the application identity as a 10-byte block.
constexpr uint8_t kShortIdentityBlockSize = 10;

TAppExtensionList::Identity IdentityOf(std::string_view text) {
  TAppExtensionList::Identity identity{};
  std::memcpy(identity.data(), text.data(), std::min(text.size(), identity.size()));
  return identity;
}

}  // namespace

void TExtensionList::Register(uint8_t label, const TGIFExtensionClass& cls) { entries_.push_back({label, &cls}); }

const TGIFExtensionClass* TExtensionList::ClassForLabel(uint8_t label) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->label == label) return it->cls;
  return nullptr;
}

void TAppExtensionList::Register(const Identity& identity, const TGIFExtensionClass& cls) {
  entries_.push_back({identity, &cls});
}

const TGIFExtensionClass* TAppExtensionList::ClassForIdentity(const Identity& identity) const {
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->identity == identity) return it->cls;
  return nullptr;
}

// Both registries are made on first use, in the order below, and live until
// the process ends (nothing reads them after shut-down). The latest
// registration of a label or identity wins, so a class registered at
// start-up replaces one of these.
TExtensionList& ExtensionRegistry() {
  static TExtensionList registry = [] {
    TExtensionList list;
    list.Register(TGIFTextExtension::kLabel, TGIFTextExtension::StaticClass());
    list.Register(TGIFGraphicControlExtension::kLabel, TGIFGraphicControlExtension::StaticClass());
    list.Register(TGIFCommentExtension::kLabel, TGIFCommentExtension::StaticClass());
    list.Register(TGIFApplicationExtension::kLabel, TGIFApplicationExtension::StaticClass());
    return list;
  }();
  return registry;
}

TAppExtensionList& AppExtensionRegistry() {
  static TAppExtensionList registry = [] {
    TAppExtensionList list;
    list.Register(IdentityOf("NETSCAPE2.0"), TGIFAppExtNSLoop::StaticClass());
    list.Register(IdentityOf("ANIMEXTS1.0"), TGIFAppExtNSLoop::StaticClass());
    return list;
  }();
  return registry;
}

const TGIFExtensionClass* TGIFExtension::ClassForBlock(TStream& stream) {
  const int64_t start = stream.Position();
  const TGIFExtensionClass* cls = nullptr;
  if (const std::optional<uint8_t> label = GifReader(stream).NextByte()) {
    cls = ExtensionRegistry().ClassForLabel(*label);
    // Each answer reads on from where the previous one stopped; every step
    // consumes bytes or stops, so this ends at the end of the stream.
    while (cls != nullptr) {
      const TGIFExtensionClass* next = cls->resolveSubclass(*cls, stream);
      if (next == cls) break;
      cls = next;
    }
  }
  stream.SetPosition(start);
  return cls;
}

const TGIFExtensionClass* TGIFApplicationExtension::ResolveApplicationClass(const TGIFExtensionClass& self,
                                                                            TStream& stream) {
  StreamByteReader in = GifReader(stream);
  const int64_t start = in.Position();
  const std::optional<uint8_t> size = in.NextByte();
  if (!size) return nullptr;
  if (*size == kShortIdentityBlockSize) {
    uint8_t skipped[kShortIdentityBlockSize];
    if (in.ReadUpTo(skipped, sizeof skipped) < sizeof skipped) return nullptr;
    return &TGIFUnknownAppExtension::StaticClass();
  }
  if (*size == kIdentityBlockSize) {
    TAppExtensionList::Identity identity{};
    if (in.ReadUpTo(identity.data(), identity.size()) < identity.size()) {
      stream.SetPosition(start);
      return &self;
    }
    const TGIFExtensionClass* known = AppExtensionRegistry().ClassForIdentity(identity);
    return known != nullptr ? known : &TGIFUnknownAppExtension::StaticClass();
  }
  stream.SetPosition(start);
  return &self;
}

namespace {

// The run of extensions in front of an image, read into a frame's list.
class ExtensionRunReader : public TGIFExtensionVisitor {
 public:
  ExtensionRunReader(TGIFExtensionList& list, TGIFSubImage& frame, TStream& stream)
      : list_(list), frame_(frame), stream_(stream) {}

  void Extension(StreamByteReader&, const TGIFExtensionExtent& extent) override {
    list_.ReadExtension(stream_, frame_, extent);
  }
  void StrayByteAfterExtension() override { list_.ReportWarning(1, gif_texts::kInvalidExtensionIntroducer); }

 private:
  TGIFExtensionList& list_;
  TGIFSubImage& frame_;
  TStream& stream_;
};

}  // namespace

void TGIFExtensionList::LoadFromStream(TStream& stream, TGIFSubImage& parent) {
  StreamByteReader in = GifReader(stream);
  ExtensionRunReader reader(*this, parent, stream);
  WalkGifExtensions(in, reader);
}

void TGIFExtensionList::ReadExtension(TStream& stream, TGIFSubImage& parent, const TGIFExtensionExtent& extent) {
  StreamByteReader in = GifReader(stream);
  in.SeekRelative(1);  // the introducer
  const TGIFExtensionClass* cls = TGIFExtension::ClassForBlock(stream);
  in.SeekRelative(-1);
  if (!extent.complete) {
    // Data that end inside the block: its class reads as far as they go.
    // An application identity cut short leaves no class to read it.
    if (cls == nullptr || cls->create == nullptr) RaisePrematureEnd();
    std::unique_ptr<TGIFExtension> extension = cls->create(&parent);
    extension->LoadFromStream(stream);
    Add(std::move(extension));
    return;
  }
  // A whole block that cannot be read as its label says is damaged. It is
  // passed over by its sub-block sizes, as other readers do, so that the
  // image after it is still shown.
  std::string damage;
  if (cls == nullptr) {
    damage = gif_texts::kUnknownExtensionType;
  } else if (cls->create == nullptr) {
    // Only an application extension whose identity block is neither 10 nor
    // 11 bytes long ends at the generic class, which has no payload reader.
    damage = gif_texts::kUnsupportedAppExtBlockSize;
  } else {
    std::unique_ptr<TGIFExtension> extension = cls->create(&parent);
    try {
      extension->LoadFromStream(stream);
    } catch (const GIFException& error) {
      damage = error.Message();
    }
    if (damage.empty() && in.Position() != extent.end) damage = gif_texts::kMalformedExtension;
    if (damage.empty()) {
      Add(std::move(extension));
      return;
    }
  }
  ReportWarning(1, damage);
}

}  // namespace mirelo
