// Clipboard formats: the bitmap format (CF_BITMAP) and formats registered by
// name, each read by the graphic class that registered it. Like the picture
// formats (picture.h), the registry is filled at start-up and emptied at
// shut-down while no other thread runs, and only read in between.
#pragma once

#include <string>
#include <vector>

#include "platform/graphic.h"
#include "platform/picture.h"

namespace mirelo {

// The first number handed to a format registered by name.
inline constexpr TClipboardFormat kFirstNamedClipboardFormat = 0xC000;

class TClipboardFormatsList {
 public:
  // The number of the format called `name`; the same name always gives the
  // same number.
  TClipboardFormat RegisterName(const std::string& name);
  // The number of a registered name; 0 (no format) when it is not.
  TClipboardFormat FindName(const std::string& name) const;
  // Graphics of `class_name` read `format`.
  void Add(TClipboardFormat format, const std::string& class_name, TGraphicFactory factory);
  // Withdraws every format the class reads (the names keep their numbers).
  void Remove(const std::string& class_name);
  // The factory of the class that reads the format, or null (the bitmap
  // format is the bitmap's, also when nobody registered it).
  const TGraphicFactory* Find(TClipboardFormat format) const;

 private:
  struct Reader {
    TClipboardFormat format;
    std::string class_name;
    TGraphicFactory factory;
  };
  std::vector<std::string> names_;
  std::vector<Reader> readers_;
};

// The program's one registry.
TClipboardFormatsList& PictureClipboardFormats();

}  // namespace mirelo
