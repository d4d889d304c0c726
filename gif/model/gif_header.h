// The GIF header: signature, version, Logical Screen Descriptor and the
// global colour table.
#pragma once

#include <memory>

#include "gif/coding/gif_records.h"
#include "gif/model/color_map.h"
#include "gif/model/gif_item.h"

namespace mirelo {

class TGIFHeader : public TGIFItem {
 public:
  explicit TGIFHeader(TGIFImage* owner_image);
  ~TGIFHeader() override;
  const char* ClassName() const override { return "TGIFHeader"; }

  // From another header: its global table and every descriptor field. From a
  // colour map: a reset header holding a copy of that map.
  void Assign(TPersistent* source) override;
  // 89a for a sorted global table or a pixel aspect ratio.
  int RequiredVersion() const override;

  // Writes "GIF", the version the frames require, the descriptor and the
  // global table. An image without frames raises "Unsupported GIF version"
  // before anything is written.
  void SaveToStream(TStream& stream) override;
  // Accepts any version and a 4-byte prefix before the signature.
  void LoadFromStream(TStream& stream) override;

  // Empties the global table and zeroes the descriptor.
  void Reset();
  // Recomputes the descriptor's Packed Fields from the global table and the
  // frames' local tables.
  void PreparePackedFields();
  // The global table's entry at the Background Color Index.
  TColor BackgroundColor();

  TGIFGlobalColorMap& GlobalColors() const { return *globalColors; }
  const TLogicalScreenDescriptor& ScreenDescriptor() const { return screenDescriptor; }
  TLogicalScreenDescriptor& ScreenDescriptor() { return screenDescriptor; }
  int Width() const { return screenDescriptor.Width(); }
  int Height() const { return screenDescriptor.Height(); }

 private:
  // The highest version any frame needs; 0 without frames.
  int VersionOfFrames() const;

  TLogicalScreenDescriptor screenDescriptor;
  std::unique_ptr<TGIFGlobalColorMap> globalColors;
};

}  // namespace mirelo
