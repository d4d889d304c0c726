/*
 * Keeps one owned graphic behind a picture and chooses its class through the file and clipboard
 * registries. The load methods and Assign share one path: make a separate graphic, fill it, and
 * only then pass it to SetGraphic, which installs it and reports the change. An exception while
 * filling therefore leaves the old graphic in place. Later changes inside the installed graphic
 * reach the picture's OnChange through the handler that Adopt sets.
 */
#include "platform/picture.h"

#include <algorithm>

#include "platform/bitmap.h"
#include "platform/clipboard_formats.h"
#include "platform/exceptions.h"
#include "platform/text.h"

namespace mirelo {

void TFileFormatsList::Add(const std::string& extension, const std::string& description, const std::string& class_name,
                           TGraphicFactory factory) {
  entries_.push_back(TFileFormat{LowerAscii(extension), description, class_name, std::move(factory)});
}

// Takes out every entry of the class, so an older registration of the same extension by another
// class is found again.
void TFileFormatsList::Remove(const std::string& class_name) {
  std::erase_if(entries_, [&](const TFileFormat& f) { return f.class_name == class_name; });
}

const TFileFormat* TFileFormatsList::Find(const std::string& extension) const {
  const std::string wanted = LowerAscii(extension);
  // The result points into the vector, so it must not be kept across a later Add or Remove.
  for (auto it = entries_.rbegin(); it != entries_.rend(); ++it)
    if (it->extension == wanted) return &*it;
  return nullptr;
}

TFileFormatsList& PictureFileFormats() {
  static TFileFormatsList registry;
  return registry;
}

std::string FileExtension(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  const size_t name_start = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.find_last_of('.');
  // A dot before the last slash belongs to a directory: "a.b/c" has no extension, while "dir/.BMP"
  // gives "bmp". Only '/' counts as a separator.
  if (dot == std::string::npos || dot < name_start) return "";
  return LowerAscii(path.substr(dot + 1));
}

TPicture::~TPicture() = default;

void TPicture::Adopt(std::unique_ptr<TGraphic> graphic) {
  graphic_ = std::move(graphic);
  // Replaces any handler the graphic already had. The lambda holds this picture's address, which
  // works because the picture owns the graphic.
  if (graphic_) graphic_->OnChange = [this](TObject* sender) { Changed(sender); };
}

void TPicture::SetGraphic(std::unique_ptr<TGraphic> graphic) {
  Adopt(std::move(graphic));
  // Runs after the new graphic is in place, so a listener sees it and not the old one; a null
  // graphic is reported too.
  Changed(this);
}

TBitmap& TPicture::Bitmap() {
  // The cast also yields null for an empty picture, so that case gets a bitmap as well. The
  // replacement discards the old graphic and fires OnChange, even though the caller only asked for
  // access.
  if (dynamic_cast<TBitmap*>(graphic_.get()) == nullptr) SetGraphic(std::make_unique<TBitmap>());
  return static_cast<TBitmap&>(*graphic_);
}

int TPicture::Width() const { return graphic_ ? graphic_->Width() : 0; }
int TPicture::Height() const { return graphic_ ? graphic_->Height() : 0; }

namespace {

std::unique_ptr<TGraphic> NewGraphicFor(const std::string& path) {
  const std::string extension = FileExtension(path);
  const TFileFormat* format = PictureFileFormats().Find(extension);
  if (format == nullptr) throw EInvalidGraphic(Format(texts::kUnknownExtension, extension.c_str()));
  return format->factory();
}

}  // namespace

void TPicture::LoadFromFile(const std::string& path) {
  std::unique_ptr<TGraphic> graphic = NewGraphicFor(path);
  // The graphic is not yet hooked to the picture, so changes it signals while loading do not reach
  // OnChange; listeners hear once, from SetGraphic.
  graphic->LoadFromFile(path);
  SetGraphic(std::move(graphic));
}

void TPicture::LoadFromOpenFile(const std::string& path, TStream& stream) {
  std::unique_ptr<TGraphic> graphic = NewGraphicFor(path);
  graphic->LoadFromStream(stream);
  SetGraphic(std::move(graphic));
}

void TPicture::SaveToFile(const std::string& path) {
  // An empty picture writes nothing and raises no error. The extension does not select a class
  // here; the graphic held does the writing.
  if (graphic_) graphic_->SaveToFile(path);
}

void TPicture::LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette) {
  const TGraphicFactory* factory = PictureClipboardFormats().Find(format);
  if (factory == nullptr) throw EInvalidGraphic(texts::kUnsupportedClipboardFormat);
  std::unique_ptr<TGraphic> graphic = (*factory)();
  graphic->LoadFromClipboardFormat(format, data, std::move(palette));
  SetGraphic(std::move(graphic));
}

void TPicture::Assign(TPersistent* source) {
  if (source == nullptr) {
    SetGraphic(nullptr);
    return;
  }
  if (auto* picture = dynamic_cast<TPicture*>(source)) {
    if (picture == this) return;
    if (picture->graphic_ == nullptr) {
      SetGraphic(nullptr);
      return;
    }
    // From here a picture is handled as the graphic it holds.
    source = picture->graphic_.get();
  }
  if (auto* graphic = dynamic_cast<TGraphic*>(source)) {
    // The copy is finished before SetGraphic releases the old graphic, so assigning the picture's
    // own graphic to it still reads a live source.
    std::unique_ptr<TGraphic> copy = graphic->NewInstance();
    copy->Assign(graphic);
    SetGraphic(std::move(copy));
    return;
  }
  TPersistent::Assign(source);
}

void TPicture::AssignTo(TPersistent* dest) {
  if (graphic_ != nullptr && dynamic_cast<TGraphic*>(dest) != nullptr) {
    dest->Assign(graphic_.get());
    return;
  }
  TPersistent::AssignTo(dest);
}

void TPicture::Changed(TObject*) {
  // The sender passed on is the picture, whichever object reported the change.
  if (OnChange) OnChange(this);
}

void TPicture::RegisterFileFormat(const std::string& extension, const std::string& description,
                                  const std::string& class_name, TGraphicFactory factory) {
  PictureFileFormats().Add(extension, description, class_name, std::move(factory));
}

void TPicture::RegisterClipboardFormat(TClipboardFormat format, const std::string& class_name,
                                       TGraphicFactory factory) {
  PictureClipboardFormats().Add(format, class_name, std::move(factory));
}

void TPicture::UnregisterGraphicClass(const std::string& class_name) {
  PictureFileFormats().Remove(class_name);
  PictureClipboardFormats().Remove(class_name);
}

}  // namespace mirelo
