/*
 * Turns a chunk type into an object of the matching class by searching one shared list in order.
 * Lookup and registration both go through Registry(), so an added class takes part in the next
 * search.
 */
#include "png/chunk_registry.h"

#include <algorithm>

#include "png/chunk_ihdr.h"
#include "png/chunks.h"

namespace mirelo {

namespace {

std::vector<const TChunkClass*>& Registry() {
  static std::vector<const TChunkClass*> registry{
      &TChunkIEND::Class(), &TChunkIHDR::Class(), &TChunkIDAT::Class(), &TChunkPLTE::Class(), &TChunkgAMA::Class(),
      &TChunktRNS::Class(), &TChunkpHYs::Class(), &TChunktIME::Class(), &TChunktEXt::Class(), &TChunkzTXt::Class(),
  };
  return registry;
}

}  // namespace

const std::vector<const TChunkClass*>& ChunkClassRegistry() { return Registry(); }

void RegisterChunkClass(const TChunkClass& chunk_class) { Registry().push_back(&chunk_class); }

std::unique_ptr<TChunk> CreateChunkForType(TPNGObject& owner, const TChunkType& type) {
  const TChunkClass* chosen = &TChunk::Class();
  for (const TChunkClass* candidate : ChunkClassRegistry()) {
    const std::string_view name = candidate->ChunkTypeName();
    // The sizes are compared first because this form of std::equal reads name.size() bytes of
    // `type` without a bound.
    if (name.size() == type.size() && std::equal(name.begin(), name.end(), type.begin(),
                                                 [](char a, uint8_t b) { return static_cast<uint8_t>(a) == b; })) {
      chosen = candidate;
      // The first match wins, so a class registered later under an existing type name is not
      // chosen.
      break;
    }
  }
  std::unique_ptr<TChunk> chunk = chosen->create(owner);
  chunk->TypeName = type;
  return chunk;
}

}  // namespace mirelo
