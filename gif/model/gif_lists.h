// Ordered lists of GIF items: a frame's extensions and an image's frames.
// A list owns its items; it takes each item out of itself before
// destroying it.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "gif/coding/gif_block_walker.h"
#include "gif/model/gif_item.h"

namespace mirelo {

class TGIFExtension;
class TGIFSubImage;

class TGIFList : public TPersistent {
 public:
  explicit TGIFList(TGIFImage* owner_image) : ownerImage(owner_image) {}
  ~TGIFList() override;
  TGIFList(const TGIFList&) = delete;
  TGIFList& operator=(const TGIFList&) = delete;
  const char* ClassName() const override { return "TGIFList"; }

  int Count() const { return static_cast<int>(itemList.size()); }
  TGIFItem& Item(int index) const { return *itemList.at(static_cast<size_t>(index)); }
  int IndexOf(const TGIFItem* item) const;
  // Takes the item out, then destroys it.
  void Delete(int index);
  // Takes every item out, then destroys them in list order.
  void Clear();

  TGIFImage* OwnerImage() const { return ownerImage; }
  virtual void ReportWarning(int severity, const std::string& message);
  // Every item in list order.
  virtual void SaveToStream(TStream& stream);

 protected:
  // Appends and returns the new index.
  int AddItem(std::unique_ptr<TGIFItem> item);
  // Takes an item out of the list without destroying it (null when absent).
  std::unique_ptr<TGIFItem> RemoveItem(const TGIFItem* item);

  std::vector<std::unique_ptr<TGIFItem>> itemList;
  TGIFImage* ownerImage;  // not owned
};

class TGIFExtensionList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  const char* ClassName() const override { return "TGIFExtensionList"; }

  TGIFExtension& Extension(int index) const;
  int Add(std::unique_ptr<TGIFExtension> extension);
  std::unique_ptr<TGIFExtension> Remove(const TGIFExtension* extension);
  // Reads the run of extension blocks in front of an image into this list;
  // `parent` is the frame that owns the list.
  void LoadFromStream(TStream& stream, TGIFSubImage& parent);
  // Reads the extension whose introducer the stream stands on, found by the
  // block walker to end at `extent`, and appends it. A block cut off by the
  // end of the data is read as far as it goes: "Premature end of data" (a
  // Graphic Control Extension only warns). A whole block that its class
  // cannot read to exactly its end, or that no class reads (an unknown
  // label, an application identity neither 10 nor 11 bytes long), is
  // damaged: it is left out with a warning, and reading goes on after it.
  void ReadExtension(TStream& stream, TGIFSubImage& parent, const TGIFExtensionExtent& extent);
};

class TGIFImageList : public TGIFList {
 public:
  using TGIFList::TGIFList;
  const char* ClassName() const override { return "TGIFImageList"; }

  TGIFSubImage& Frame(int index) const;
  int Add(std::unique_ptr<TGIFSubImage> frame);
  std::unique_ptr<TGIFSubImage> Remove(const TGIFSubImage* frame);
  // Every frame, with a progress notification after each.
  void SaveToStream(TStream& stream) override;
  // The block loop: reads frames until the trailer, a byte that starts no
  // block, the end of the stream or `frame_limit` frames; `parent` is the
  // image that owns the list.
  void LoadFromStream(TStream& stream, TGIFImage& parent, size_t frame_limit = SIZE_MAX);
};

}  // namespace mirelo
