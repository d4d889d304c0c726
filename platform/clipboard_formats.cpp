/*
 * Keeps two independent lists: names, whose position gives the format number, and readers, which
 * tie a format to a graphic class and its factory.
 */
#include "platform/clipboard_formats.h"

#include <algorithm>

#include "platform/bitmap.h"

namespace mirelo {

TClipboardFormat TClipboardFormatsList::RegisterName(const std::string& name) {
  auto it = std::find(names_.begin(), names_.end(), name);
  if (it == names_.end()) it = names_.insert(names_.end(), name);
  // The number is the first named format plus the position, so the third name gets 0xC002. Names
  // are only ever appended; removing one would renumber those after it.
  return static_cast<TClipboardFormat>(kFirstNamedClipboardFormat + (it - names_.begin()));
}

TClipboardFormat TClipboardFormatsList::FindName(const std::string& name) const {
  const auto it = std::find(names_.begin(), names_.end(), name);
  return it == names_.end() ? 0 : static_cast<TClipboardFormat>(kFirstNamedClipboardFormat + (it - names_.begin()));
}

void TClipboardFormatsList::Add(TClipboardFormat format, const std::string& class_name, TGraphicFactory factory) {
  readers_.push_back(Reader{format, class_name, std::move(factory)});
}

void TClipboardFormatsList::Remove(const std::string& class_name) {
  std::erase_if(readers_, [&](const Reader& r) { return r.class_name == class_name; });
}

const TGraphicFactory* TClipboardFormatsList::Find(TClipboardFormat format) const {
  // Searched from the back, so the latest registration for a format wins. The pointer leads into
  // readers_ and must not be kept across Add or Remove.
  for (auto it = readers_.rbegin(); it != readers_.rend(); ++it)
    if (it->format == format) return &it->factory;
  if (format == CF_BITMAP) {
    static const TGraphicFactory bitmap = [] { return std::make_unique<TBitmap>(); };
    return &bitmap;
  }
  return nullptr;
}

TClipboardFormatsList& PictureClipboardFormats() {
  static TClipboardFormatsList registry;
  return registry;
}

}  // namespace mirelo
