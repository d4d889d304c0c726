/*
 * Words a zlib result code for the error texts, keeping the number in brackets; a code without a
 * case, such as 5, gives just "(5)".
 */
#include "png/png_exceptions.h"

namespace mirelo::png_texts {

std::string ZlibCodeText(int code) {
  switch (code) {
    case -6: return "incompatible version (-6)";
    case -5: return "buffer error (-5)";
    case -4: return "insufficient memory (-4)";
    case -3: return "data error (-3)";
    case -2: return "stream error (-2)";
    case -1: return "file error (-1)";
    case 0: return "(0)";
    case 1: return "stream end (1)";
    case 2: return "need dictionary (2)";
    default: return Format("(%d)", code);
  }
}

}  // namespace mirelo::png_texts
