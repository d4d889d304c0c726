// CRC-32 of the PNG standard (reflected polynomial 0xEDB88320, register
// preset to all ones, result complemented), as every chunk carries it over
// its type and data.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>

namespace mirelo {

// The register value a running CRC starts from.
inline constexpr uint32_t kCrcStart = 0xFFFFFFFFu;

// Feeds bytes into a running CRC register; the CRC is the complement of the
// register once all bytes are in. The lookup tables are built on first use,
// once per process, safely from any number of threads.
uint32_t UpdateCrc(uint32_t reg, std::span<const uint8_t> bytes);

// The CRC of a chunk: over its four type bytes, then its data.
uint32_t ChunkCrc(std::span<const uint8_t, 4> type, std::span<const uint8_t> data);

}  // namespace mirelo
