// TPicture holds one graphic of any registered class and loads files by
// their extension through the picture-format registry.
#pragma once

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/graphic.h"

namespace mirelo {

class TBitmap;

using TGraphicFactory = std::function<std::unique_ptr<TGraphic>()>;

struct TFileFormat {
  std::string extension;    // lower case, without the dot
  std::string description;  // e.g. "ビットマップ"
  std::string class_name;   // the graphic class, for withdrawal
  TGraphicFactory factory;
};

// The registry of picture formats, in registration order. Codecs register in
// an explicit start-up call and withdraw at shut-down, while no other thread
// runs (it has no lock; see core/formats.h); lookups search from the last
// entry, so a later registration of an extension wins.
class TFileFormatsList {
 public:
  void Add(const std::string& extension, const std::string& description, const std::string& class_name,
           TGraphicFactory factory);
  // Withdraws every entry of the class.
  void Remove(const std::string& class_name);
  const TFileFormat* Find(const std::string& extension) const;
  const std::vector<TFileFormat>& Entries() const { return entries_; }

 private:
  std::vector<TFileFormat> entries_;
};

// The program's one registry.
TFileFormatsList& PictureFileFormats();

// The extension of a file name: the part after the last dot of its last
// path component, lower-cased (ASCII), empty when there is none.
std::string FileExtension(const std::string& path);

class TPicture : public TPersistent {
 public:
  TPicture() = default;
  ~TPicture() override;
  const char* ClassName() const override { return "TPicture"; }

  TGraphic* Graphic() const { return graphic_.get(); }
  void SetGraphic(std::unique_ptr<TGraphic> graphic);
  // The graphic as a bitmap; any other graphic is first replaced by a new,
  // empty bitmap.
  TBitmap& Bitmap();
  int Width() const;
  int Height() const;

  // Picks the class by the file's extension (raising "拡張子 .%s の画像形式は
  // 処理できません" when none is registered), lets a new object of it read the
  // file and keeps it. On failure the previous graphic stays.
  void LoadFromFile(const std::string& path);
  // The same for a file already open as `stream`, whose class is chosen by
  // the extension of `path`.
  void LoadFromOpenFile(const std::string& path, TStream& stream);
  void SaveToFile(const std::string& path);
  // A new graphic of the class that reads the clipboard format (a bitmap for
  // the bitmap format) reads the data and is kept; an unknown format raises
  // "Unsupported clipboard format" and the previous graphic stays.
  void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette);

  // From another picture or graphic a copy of its graphic is made; null
  // empties the picture.
  void Assign(TPersistent* source) override;

  TNotifyEvent OnChange;
  void Changed(TObject* sender);

  static void RegisterFileFormat(const std::string& extension, const std::string& description,
                                 const std::string& class_name, TGraphicFactory factory);
  // Graphics of the class read the clipboard format (see clipboard_formats.h).
  static void RegisterClipboardFormat(TClipboardFormat format, const std::string& class_name, TGraphicFactory factory);
  // Withdraws the class's file and clipboard formats.
  static void UnregisterGraphicClass(const std::string& class_name);

 protected:
  void AssignTo(TPersistent* dest) override;

 private:
  void Adopt(std::unique_ptr<TGraphic> graphic);
  std::unique_ptr<TGraphic> graphic_;
};

}  // namespace mirelo
