// Ordered lists of GIF items: a frame's extensions and an image's frames.
// A list owns its items; it takes each item out of itself before
// destroying it.
#pragma once

#include <memory>
#include <string>
#include <vector>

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
  // Deletes the first item until the list is empty.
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
  // block, or the end of the stream; `parent` is the image that owns the list.
  void LoadFromStream(TStream& stream, TGIFImage& parent);
};

}  // namespace mirelo
