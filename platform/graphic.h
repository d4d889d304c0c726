// The picture framework's base classes: persistent objects that copy
// themselves into each other, and the graphic that every image class (bitmap,
// JPEG, GIF, PNG) derives from.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/color.h"
#include "platform/palette.h"

namespace mirelo {

class TCanvas;
class TStream;
class TBitmap;

class TObject {
 public:
  virtual ~TObject() = default;
  // The class name used in messages ("TBitmap").
  virtual const char* ClassName() const { return "TObject"; }
};

class TPersistent : public TObject {
 public:
  const char* ClassName() const override { return "TPersistent"; }
  // Copies `source` into this object. The base asks the source to copy
  // itself here (AssignTo); a null source or a source that cannot do it
  // raises EConvertError.
  virtual void Assign(TPersistent* source);

 protected:
  friend class TPersistentAccess;
  // Copies this object into `dest`. The base raises the cannot-assign error.
  virtual void AssignTo(TPersistent* dest);
  [[noreturn]] void AssignError(const TPersistent* source) const;
};

// Lets a subclass call AssignTo of an object of another class.
class TPersistentAccess {
 public:
  static void AssignTo(TPersistent& from, TPersistent* dest) { from.AssignTo(dest); }
};

enum class TProgressStage { psStarting, psRunning, psEnding };

using TNotifyEvent = std::function<void(TObject* sender)>;
using TProgressEvent = std::function<void(TObject* sender, TProgressStage stage, uint8_t percent, bool redraw_now,
                                          const TRect& rect, const std::string& message)>;

// Data on the clipboard in one format: raw bytes, or a bitmap for the
// bitmap format. A copy may offer the same picture in further formats at
// once (a graphic's own file beside its bitmap).
using TClipboardFormat = uint16_t;
inline constexpr TClipboardFormat CF_BITMAP = 2;
struct TClipboardData {
  std::vector<uint8_t> bytes;
  std::shared_ptr<TBitmap> bitmap;
  std::vector<std::pair<TClipboardFormat, std::vector<uint8_t>>> alsoOffered;
};

class TGraphic : public TPersistent {
 public:
  const char* ClassName() const override { return "TGraphic"; }

  // A new, empty object of the same class (what the picture framework does
  // with class references).
  virtual std::unique_ptr<TGraphic> NewInstance() const = 0;

  virtual void Draw(TCanvas& canvas, const TRect& rect) = 0;
  virtual bool Equals(TGraphic* other);
  virtual bool Empty() const = 0;
  virtual int Width() const = 0;
  virtual int Height() const = 0;
  virtual void SetWidth(int width) = 0;
  virtual void SetHeight(int height) = 0;
  virtual PaletteHandle Palette() const { return nullptr; }
  virtual void SetPalette(PaletteHandle) {}
  virtual bool Transparent() const { return transparent_; }
  virtual void SetTransparent(bool value);

  virtual void LoadFromStream(TStream& stream) = 0;
  virtual void SaveToStream(TStream& stream) = 0;
  // Opens the file read-only (others may not write while it is read).
  virtual void LoadFromFile(const std::string& path);
  virtual void SaveToFile(const std::string& path);
  virtual void LoadFromClipboardFormat(TClipboardFormat format, const TClipboardData& data, PaletteHandle palette);
  virtual void SaveToClipboardFormat(TClipboardFormat& format, TClipboardData& data, PaletteHandle& palette);

  bool Modified() const { return modified_; }
  void SetModified(bool value);
  bool PaletteModified() const { return palette_modified_; }
  void SetPaletteModified(bool value) { palette_modified_ = value; }

  TNotifyEvent OnChange;
  TProgressEvent OnProgress;

  // Marks the graphic modified and calls OnChange.
  virtual void Changed(TObject* sender);
  // Calls OnProgress when one is set.
  void Progress(TObject* sender, TProgressStage stage, uint8_t percent, bool redraw_now, const TRect& rect,
                const std::string& message);

  // What the last load had to guess: damage a reader passed over so that
  // the picture could still be shown (data that ended early, a corrupt
  // stretch of data, a missing palette), one text each, in the order met.
  // Empty when the file was read as it is meant. A viewer shows the picture
  // anyway; a converter must not pass it off as the file's whole picture.
  const std::vector<std::string>& ReadWarnings() const { return read_warnings_; }

 protected:
  // For the codecs: a load starts with ClearReadWarnings and notes each
  // guess as it makes it (a text already noted is not repeated).
  void ClearReadWarnings() { read_warnings_.clear(); }
  void NoteReadWarning(std::string text);

 private:
  std::vector<std::string> read_warnings_;
  bool transparent_ = false;
  bool modified_ = false;
  bool palette_modified_ = false;
};

}  // namespace mirelo
