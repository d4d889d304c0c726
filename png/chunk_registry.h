// The chunk classes by chunk type: the reader creates each chunk it meets
// through this table.
#pragma once

#include <memory>
#include <vector>

#include "png/chunk.h"

namespace mirelo {

// The registered classes in order: IEND, IHDR, IDAT, PLTE, gAMA, tRNS, pHYs,
// tIME, tEXt, zTXt, then any added with RegisterChunkClass. Filled on first
// use (safe from any thread); additions belong at start-up, before any
// thread reads an image (the list has no lock; see core/formats.h).
const std::vector<const TChunkClass*>& ChunkClassRegistry();
void RegisterChunkClass(const TChunkClass& chunk_class);

// A new chunk of the first registered class whose chunk type equals `type`
// (case-sensitive), or a plain TChunk; its TypeName is `type`.
std::unique_ptr<TChunk> CreateChunkForType(TPNGObject& owner, const TChunkType& type);

}  // namespace mirelo
