// The ordered list of chunks of one image.
#pragma once

#include <cstddef>
#include <memory>
#include <vector>

#include "png/chunk.h"

namespace mirelo {

class TPNGObject;

// A list of chunks in file order. The list owns its chunks: removing a
// chunk from it hands the chunk to the caller, emptying it destroys them.
class TPNGPointerList {
 public:
  explicit TPNGPointerList(TPNGObject& owner) : owner_(&owner) {}
  virtual ~TPNGPointerList() = default;
  TPNGPointerList(const TPNGPointerList&) = delete;
  TPNGPointerList& operator=(const TPNGPointerList&) = delete;

  TPNGObject& Owner() const { return *owner_; }
  size_t Count() const { return items_.size(); }

  void Add(std::unique_ptr<TChunk> chunk) { items_.push_back(std::move(chunk)); }
  // Null at and beyond Count().
  TChunk* Item(size_t index) const { return index < items_.size() ? items_[index].get() : nullptr; }
  // Replaces the chunk at `index`; ignored at and beyond Count().
  void SetItem(size_t index, std::unique_ptr<TChunk> chunk) {
    if (index < items_.size()) items_[index] = std::move(chunk);
  }
  // Shrinking destroys the chunks beyond the new count; growing adds empty
  // slots for the caller to fill.
  void SetCount(size_t count) { items_.resize(count); }
  // Takes the last occurrence of `chunk` out of the list (later chunks move
  // up one place) and returns it; null when the list does not hold it.
  virtual std::unique_ptr<TChunk> Remove(const TChunk* chunk);

 protected:
  std::vector<std::unique_ptr<TChunk>> items_;

 private:
  TPNGObject* owner_;  // not owned
};

class TPNGList : public TPNGPointerList {
 public:
  using TPNGPointerList::TPNGPointerList;

  // The chunk at `index` as T; null when absent or of another class.
  template <class T>
  T* ItemAs(size_t index) const {
    return dynamic_cast<T*>(Item(index));
  }
  // The first chunk of the class or of a class derived from it.
  TChunk* FindByClass(const TChunkClass& chunk_class) const;
  template <class T>
  T* FindByClass() const {
    return static_cast<T*>(FindByClass(T::Class()));
  }
};

}  // namespace mirelo
