/*
 * Copies persistent objects into each other and supplies what graphics share: comparison, file
 * access and change notices. An assignment goes from the destination to the source's AssignTo and,
 * if neither overrides it, back to the destination, whose AssignError throws. Loading, saving and
 * Equals all rest on the virtual stream methods.
 */
#include "platform/graphic.h"

#include <algorithm>

#include "platform/exceptions.h"
#include "platform/stream.h"

namespace mirelo {

void TPersistent::Assign(TPersistent* source) {
  if (source == nullptr) AssignError(nullptr);
  source->AssignTo(this);
}

void TPersistent::AssignTo(TPersistent* dest) {
  // With no destination there is no object to call AssignError on, so the error is thrown here.
  if (dest == nullptr) throw EConvertError(Format(texts::kCannotAssign, ClassName(), "nil"));
  dest->AssignError(this);
}

void TPersistent::AssignError(const TPersistent* source) const {
  const char* from = source != nullptr ? source->ClassName() : "nil";
  throw EConvertError(Format(texts::kCannotAssign, from, ClassName()));
}

bool TGraphic::Equals(TGraphic* other) {
  if (other == this) return true;
  if (other == nullptr) return false;
  if (Empty() || other->Empty()) return Empty() && other->Empty();
  TMemoryStream mine, theirs;
  SaveToStream(mine);
  other->SaveToStream(theirs);
  // The sizes are compared first because std::equal reads as many bytes from theirs as mine holds.
  return mine.Size() == theirs.Size() && std::equal(mine.Bytes().begin(), mine.Bytes().end(), theirs.Bytes().begin());
}

void TGraphic::SetTransparent(bool value) {
  if (value == transparent_) return;
  transparent_ = value;
  Changed(this);
}

void TGraphic::LoadFromFile(const std::string& path) {
  TFileStream file(path, fmOpenRead | fmShareDenyWrite);
  LoadFromStream(file);
}

void TGraphic::SaveToFile(const std::string& path) {
  TFileStream file(path, fmCreate);
  SaveToStream(file);
}

void TGraphic::LoadFromClipboardFormat(TClipboardFormat, const TClipboardData&, PaletteHandle) {
  throw EInvalidGraphic(texts::kUnsupportedClipboardFormat);
}

void TGraphic::SaveToClipboardFormat(TClipboardFormat&, TClipboardData&, PaletteHandle&) {
  throw EInvalidGraphic(texts::kUnsupportedClipboardFormat);
}

void TGraphic::NoteReadWarning(std::string text) {
  if (std::find(read_warnings_.begin(), read_warnings_.end(), text) == read_warnings_.end())
    read_warnings_.push_back(std::move(text));
}

void TGraphic::SetModified(bool value) {
  if (value) {
    // Setting the flag goes through Changed and so calls OnChange; clearing it is silent.
    Changed(this);
  } else {
    modified_ = false;
  }
}

void TGraphic::Changed(TObject*) {
  modified_ = true;
  // The handler gets this graphic, whatever object was passed to Changed.
  if (OnChange) OnChange(this);
}

void TGraphic::Progress(TObject* sender, TProgressStage stage, uint8_t percent, bool redraw_now, const TRect& rect,
                        const std::string& message) {
  if (OnProgress) OnProgress(sender, stage, percent, redraw_now, rect, message);
}

}  // namespace mirelo
