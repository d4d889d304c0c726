/*
 * Takes chunks out of the ordered list by address, searching from the back, and finds them by
 * class, searching from the front.
 */
#include "png/chunk_list.h"

namespace mirelo {

std::unique_ptr<TChunk> TPNGPointerList::Remove(const TChunk* chunk) {
  for (size_t i = items_.size(); i-- > 0;) {
    if (items_[i].get() != chunk) continue;
    // Ownership moves out first, because erasing a slot destroys the chunk it still holds.
    std::unique_ptr<TChunk> taken = std::move(items_[i]);
    items_.erase(items_.begin() + static_cast<ptrdiff_t>(i));
    return taken;
  }
  return nullptr;
}

TChunk* TPNGList::FindByClass(const TChunkClass& chunk_class) const {
  for (const auto& chunk : items_)
    if (chunk && chunk->ChunkClass().InheritsFrom(chunk_class)) return chunk.get();
  return nullptr;
}

}  // namespace mirelo
