/*
 * Keeps GIF items in file order and owns them through one vector of base pointers. The extension
 * and frame lists add typed access on top: their Add methods accept just their own item type,
 * which is what makes the unchecked downcasts on the way out valid. Saving walks the vector in
 * order, and the frame list also reports progress to the owner image.
 */
#include "gif/model/gif_lists.h"

#include <algorithm>

#include "gif/base/gif_exception.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_image.h"

namespace mirelo {

TGIFList::~TGIFList() { Clear(); }

int TGIFList::IndexOf(const TGIFItem* item) const {
  for (size_t i = 0; i < itemList.size(); ++i)
    if (itemList[i].get() == item) return static_cast<int>(i);
  return -1;
}

int TGIFList::AddItem(std::unique_ptr<TGIFItem> item) {
  itemList.push_back(std::move(item));
  return Count() - 1;
}

std::unique_ptr<TGIFItem> TGIFList::RemoveItem(const TGIFItem* item) {
  const int index = IndexOf(item);
  // An absent item leaves the list untouched.
  if (index < 0) return nullptr;
  auto taken = std::move(itemList[static_cast<size_t>(index)]);
  itemList.erase(itemList.begin() + index);
  return taken;
}

void TGIFList::Delete(int index) {
  // A negative index wraps to a huge size_t, so at() throws for it as for one past the end, before
  // anything is moved.
  auto taken = std::move(itemList.at(static_cast<size_t>(index)));
  itemList.erase(itemList.begin() + index);
  // Destroyed only after the erase, so code run by the item's destructor finds a list without it.
  taken.reset();
}

void TGIFList::Clear() {
  // Every item is out of the list before the first is destroyed, in list
  // order; taking them out one at a time from the front would move the rest
  // each time (quadratic in a file of many frames).
  std::vector<std::unique_ptr<TGIFItem>> taken;
  taken.swap(itemList);
  for (auto& item : taken) item.reset();
}

void TGIFList::ReportWarning(int severity, const std::string& message) {
  if (ownerImage != nullptr) ownerImage->DispatchWarning(this, severity, message);
}

void TGIFList::SaveToStream(TStream& stream) {
  for (auto& item : itemList) item->SaveToStream(stream);
}

TGIFExtension& TGIFExtensionList::Extension(int index) const { return static_cast<TGIFExtension&>(Item(index)); }

int TGIFExtensionList::Add(std::unique_ptr<TGIFExtension> extension) { return AddItem(std::move(extension)); }

std::unique_ptr<TGIFExtension> TGIFExtensionList::Remove(const TGIFExtension* extension) {
  // Ownership passes through release() because the base pointer needs a downcast; a null result
  // stays null.
  return std::unique_ptr<TGIFExtension>(static_cast<TGIFExtension*>(RemoveItem(extension).release()));
}

TGIFSubImage& TGIFImageList::Frame(int index) const { return static_cast<TGIFSubImage&>(Item(index)); }

int TGIFImageList::Add(std::unique_ptr<TGIFSubImage> frame) { return AddItem(std::move(frame)); }

std::unique_ptr<TGIFSubImage> TGIFImageList::Remove(const TGIFSubImage* frame) {
  return std::unique_ptr<TGIFSubImage>(static_cast<TGIFSubImage*>(RemoveItem(frame).release()));
}

void TGIFImageList::SaveToStream(TStream& stream) {
  const int count = Count();
  for (int k = 0; k < count; ++k) {
    Frame(k).SaveToStream(stream);
    // Counts the frame just written, so three frames report 33, 67 and 100 percent; a list without
    // an owner saves silently.
    if (ownerImage != nullptr)
      ownerImage->Progress(this, TProgressStage::psRunning, PercentOf(k + 1, count), false, TRect{},
                           gif_texts::kSaving);
  }
}

}  // namespace mirelo
