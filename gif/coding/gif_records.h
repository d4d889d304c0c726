// Fixed-size GIF records kept in their file layout, so that writing one is a
// single block write and reading one is a single exact read. Multi-byte
// fields are little-endian (GIF89a, "Conventions").
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "platform/byte_order.h"

namespace mirelo {

// Interlaced rows come in four passes (GIF89a, Appendix E): rows 0, 8, 16,
// …; then 4, 12, …; then 2, 6, …; then 1, 3, 5, …. Each pass's first row
// and its step.
inline constexpr int kInterlacePassStart[4] = {0, 4, 2, 1};
inline constexpr int kInterlacePassStep[4] = {8, 8, 4, 2};

template <size_t N>
struct TGIFRecord {
  static constexpr size_t kSize = N;
  std::array<uint8_t, N> bytes{};

  uint8_t U8(size_t at) const { return bytes[at]; }
  void SetU8(size_t at, uint8_t value) { bytes[at] = value; }
  uint16_t U16(size_t at) const { return LoadU16le(&bytes[at]); }
  void SetU16(size_t at, uint16_t value) { StoreU16le(&bytes[at], value); }
  uint8_t* data() { return bytes.data(); }
  const uint8_t* data() const { return bytes.data(); }
};

// GIF89a, Logical Screen Descriptor.
struct TLogicalScreenDescriptor : TGIFRecord<7> {
  uint16_t Width() const { return U16(0); }
  void SetWidth(uint16_t v) { SetU16(0, v); }
  uint16_t Height() const { return U16(2); }
  void SetHeight(uint16_t v) { SetU16(2, v); }
  // Bit 7 global table flag, bits 4-6 colour resolution, bit 3 sort flag,
  // bits 0-2 size of the global table.
  uint8_t PackedFields() const { return U8(4); }
  void SetPackedFields(uint8_t v) { SetU8(4, v); }
  uint8_t BackgroundColorIndex() const { return U8(5); }
  void SetBackgroundColorIndex(uint8_t v) { SetU8(5, v); }
  uint8_t PixelAspectRatio() const { return U8(6); }
  void SetPixelAspectRatio(uint8_t v) { SetU8(6, v); }
};

// GIF89a, Image Descriptor, including its separator byte.
struct TImageDescriptor : TGIFRecord<10> {
  static constexpr uint8_t kImageSeparator = 0x2C;
  static constexpr uint8_t kLocalTableFlag = 0x80;
  static constexpr uint8_t kInterlaceFlag = 0x40;
  static constexpr uint8_t kSortFlag = 0x20;

  uint8_t Separator() const { return U8(0); }
  void SetSeparator(uint8_t v) { SetU8(0, v); }
  uint16_t Left() const { return U16(1); }
  uint16_t Top() const { return U16(3); }
  uint16_t Width() const { return U16(5); }
  uint16_t Height() const { return U16(7); }
  void SetLeft(uint16_t v) { SetU16(1, v); }
  void SetTop(uint16_t v) { SetU16(3, v); }
  void SetWidth(uint16_t v) { SetU16(5, v); }
  void SetHeight(uint16_t v) { SetU16(7, v); }
  // Bit 7 local table flag, bit 6 interlace, bit 5 sort flag, bits 3-4
  // reserved, bits 0-2 size of the local table.
  uint8_t PackedFields() const { return U8(9); }
  void SetPackedFields(uint8_t v) { SetU8(9, v); }
  bool Interlaced() const { return (PackedFields() & kInterlaceFlag) != 0; }
};

// GIF89a, Graphic Control Extension, from its Block Size to its terminator.
struct TGraphicControlRecord : TGIFRecord<6> {
  static constexpr uint8_t kTransparentFlag = 0x01;
  static constexpr uint8_t kUserInputFlag = 0x02;
  static constexpr uint8_t kDisposalMask = 0x1C;
  static constexpr int kDisposalShift = 2;

  uint8_t BlockSize() const { return U8(0); }
  void SetBlockSize(uint8_t v) { SetU8(0, v); }
  uint8_t PackedFields() const { return U8(1); }
  void SetPackedFields(uint8_t v) { SetU8(1, v); }
  uint16_t DelayTime() const { return U16(2); }
  void SetDelayTime(uint16_t v) { SetU16(2, v); }
  uint8_t TransparentColorIndex() const { return U8(4); }
  void SetTransparentColorIndex(uint8_t v) { SetU8(4, v); }
};

// GIF89a, Plain Text Extension, the fixed part from its Block Size on.
struct TPlainTextRecord : TGIFRecord<13> {
  uint8_t BlockSize() const { return U8(0); }
  void SetBlockSize(uint8_t v) { SetU8(0, v); }
  uint16_t GridLeft() const { return U16(1); }
  uint16_t GridTop() const { return U16(3); }
  uint16_t GridWidth() const { return U16(5); }
  uint16_t GridHeight() const { return U16(7); }
  void SetGridLeft(uint16_t v) { SetU16(1, v); }
  void SetGridTop(uint16_t v) { SetU16(3, v); }
  void SetGridWidth(uint16_t v) { SetU16(5, v); }
  void SetGridHeight(uint16_t v) { SetU16(7, v); }
  uint8_t CellWidth() const { return U8(9); }
  uint8_t CellHeight() const { return U8(10); }
  uint8_t ForegroundColorIndex() const { return U8(11); }
  uint8_t BackgroundColorIndex() const { return U8(12); }
  void SetCellWidth(uint8_t v) { SetU8(9, v); }
  void SetCellHeight(uint8_t v) { SetU8(10, v); }
  void SetForegroundColorIndex(uint8_t v) { SetU8(11, v); }
  void SetBackgroundColorIndex(uint8_t v) { SetU8(12, v); }
};

// GIF89a, Application Extension: the 8-byte identifier and the 3-byte
// authentication code.
struct TApplicationIdentity : TGIFRecord<11> {};

}  // namespace mirelo
