/*
 * Chooses a palette from an image's own pixels with an octree whose branches follow the bits of
 * red, green and blue, highest first. AddColor grows the tree pixel by pixel and calls ReduceTree
 * as soon as there are too many leaves. Colors then turns each leaf into an average.
 * CreateAdaptivePalette runs these in order and, if places remain, has PrunedColors read the image
 * a second time against the finished tree. Nodes are owned through child links; the reducible
 * lists and lastLeaf_ only point into the tree.
 */
#include "gif/colour/octree.h"

#include <algorithm>

namespace mirelo {

// The upper limit of 8 matches the bits in a component: inner nodes lie at depths 0 to 7, which
// keeps the shift 7 - depth from going negative and the index into reducible_ in range. The lower
// limit of 1 makes the root start as an inner node.
TColorQuantizer::TColorQuantizer(int maxColors, int leafDepth)
    : maxColors_(std::max(maxColors, 1)), leafDepth_(std::clamp(leafDepth, 1, kMaxLeafDepth)) {}

TColorQuantizer::~TColorQuantizer() = default;

void TColorQuantizer::AddColor(uint8_t red, uint8_t green, uint8_t blue) {
  const uint32_t color = RGB(red, green, blue);
  TOctreeNode* node = lastLeaf_ != nullptr && lastColor_ == color ? lastLeaf_ : nullptr;
  if (node == nullptr) {
    std::unique_ptr<TOctreeNode>* link = &root_;
    for (int depth = 0;; ++depth) {
      if (*link == nullptr) {
        *link = std::make_unique<TOctreeNode>();
        if (depth == leafDepth_) {
          (*link)->leaf = true;
          ++leafCount_;
        } else {
          (*link)->next = reducible_[static_cast<size_t>(depth)];
          reducible_[static_cast<size_t>(depth)] = link->get();
        }
      }
      node = link->get();
      if (node->leaf) break;
      const int bit = 7 - depth;
      // One bit of each component picks the child. For (200, 100, 50) the top bits 1, 0, 0 give
      // child 4 and the next bits 1, 1, 0 give child 6.
      const int child = (((red >> bit) & 1) << 2) | (((green >> bit) & 1) << 1) | ((blue >> bit) & 1);
      link = &node->children[static_cast<size_t>(child)];
    }
  }
  ++node->pixelCount;
  node->redSum += red;
  node->greenSum += green;
  node->blueSum += blue;
  // Stored before the reduction, because a merge may destroy this very leaf, and ReduceTree then
  // clears the pointer.
  lastLeaf_ = node;
  lastColor_ = color;
  // Repeats because merging a node that has a single child leaves the leaf count unchanged.
  while (leafCount_ > maxColors_ && ReduceTree()) {
  }
}

void TColorQuantizer::AddImage(TDIBReader& reader) {
  const int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const uint8_t* row = reader.ScanLine(y);
    for (int x = 0; x < width; ++x, row += 3) AddColor(row[2], row[1], row[0]);
  }
}

bool TColorQuantizer::ReduceTree() {
  // The deepest depth that still has a reducible node; all nodes below it
  // are leaves, so merging its children loses the least detail.
  int depth = leafDepth_ - 1;
  while (depth > 0 && reducible_[static_cast<size_t>(depth)] == nullptr) --depth;
  TOctreeNode* node = reducible_[static_cast<size_t>(depth)];
  if (node == nullptr) return false;  // the root is already the only leaf
  reducible_[static_cast<size_t>(depth)] = node->next;
  node->next = nullptr;
  int children = 0;
  for (auto& child : node->children) {
    if (child == nullptr) continue;
    node->pixelCount += child->pixelCount;
    node->redSum += child->redSum;
    node->greenSum += child->greenSum;
    node->blueSum += child->blueSum;
    // The lists of all deeper levels are empty here, so the child is a leaf and freeing it leaves
    // no dangling entry in a list.
    child.reset();
    ++children;
  }
  node->leaf = true;
  // Three children turned into one leaf lower the count by 2.
  leafCount_ -= children - 1;
  lastLeaf_ = nullptr;
  merged_ = true;
  return true;
}

namespace {
void CollectLeaves(const TOctreeNode* node, TColorTable& out) {
  if (node == nullptr) return;
  if (node->leaf) {
    TRGBQuad entry;
    if (node->pixelCount != 0) {
      entry.red = static_cast<uint8_t>(node->redSum / node->pixelCount);
      entry.green = static_cast<uint8_t>(node->greenSum / node->pixelCount);
      entry.blue = static_cast<uint8_t>(node->blueSum / node->pixelCount);
    }
    out.push_back(entry);
    return;
  }
  for (const auto& child : node->children) CollectLeaves(child.get(), out);
}
}  // namespace

TColorTable TColorQuantizer::Colors() const {
  TColorTable colors;
  colors.reserve(static_cast<size_t>(leafCount_));
  CollectLeaves(root_.get(), colors);
  return colors;
}

namespace {

// The pixels of one octant below a leaf.
struct TOctant {
  uint64_t count = 0;
  uint64_t red = 0;
  uint64_t green = 0;
  uint64_t blue = 0;
};

// Must pick children exactly as AddColor does, or the walk in PrunedColors would leave the path
// the pixel took.
int ChildIndex(uint8_t red, uint8_t green, uint8_t blue, int depth) {
  const int bit = 7 - depth;
  return (((red >> bit) & 1) << 2) | (((green >> bit) & 1) << 1) | ((blue >> bit) & 1);
}

// Numbers the leaves above `leaf_depth` (made by merging) depth first.
void NumberMergedLeaves(TOctreeNode* node, int depth, int leaf_depth, int& next) {
  if (node == nullptr) return;
  if (node->leaf) {
    // AddColor makes leaves only at the full leaf depth, so a shallower one must come from a
    // merge.
    node->prunedSlot = depth < leaf_depth ? next++ : -1;
    return;
  }
  for (auto& child : node->children) NumberMergedLeaves(child.get(), depth + 1, leaf_depth, next);
}

}  // namespace

TColorTable TColorQuantizer::PrunedColors(TDIBReader& reader, size_t count, const TColorTable& taken) {
  if (!merged_ || count == 0 || root_ == nullptr) return {};
  int merged_leaves = 0;
  NumberMergedLeaves(root_.get(), 0, leafDepth_, merged_leaves);
  std::vector<TOctant> octants(static_cast<size_t>(merged_leaves) * 8);

  // Every pixel's path still leads to its leaf: merging only cuts paths short.
  const int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const uint8_t* row = reader.ScanLine(y);
    for (int x = 0; x < width; ++x, row += 3) {
      const uint8_t red = row[2], green = row[1], blue = row[0];
      const TOctreeNode* node = root_.get();
      int depth = 0;
      // Relies on the reader delivering the pixels that were added: a colour the tree has not seen
      // could lead to a null child.
      for (; !node->leaf; ++depth)
        node = node->children[static_cast<size_t>(ChildIndex(red, green, blue, depth))].get();
      if (node->prunedSlot < 0) continue;
      // The merged leaf with slot 2 owns octants 16 to 23; a pixel there whose next bits give
      // child 5 is counted in octant 21.
      TOctant& octant =
          octants[static_cast<size_t>(node->prunedSlot) * 8 + static_cast<size_t>(ChildIndex(red, green, blue, depth))];
      ++octant.count;
      octant.red += red;
      octant.green += green;
      octant.blue += blue;
    }
  }

  // Octants lie apart, and so do their averages; one may still be its leaf's
  // own colour.
  struct TCandidate {
    uint64_t count;
    TRGBQuad color;
  };
  std::vector<TCandidate> candidates;
  for (const TOctant& octant : octants) {
    if (octant.count == 0) continue;
    const TRGBQuad color = TRGBQuad::FromRGB(static_cast<uint8_t>(octant.red / octant.count),
                                             static_cast<uint8_t>(octant.green / octant.count),
                                             static_cast<uint8_t>(octant.blue / octant.count));
    const bool known =
        std::any_of(taken.begin(), taken.end(), [&](const TRGBQuad& t) { return t.ToColor() == color.ToColor(); });
    if (!known) candidates.push_back({octant.count, color});
  }
  std::stable_sort(candidates.begin(), candidates.end(),
                   [](const TCandidate& a, const TCandidate& b) { return a.count > b.count; });
  TColorTable colors;
  for (size_t i = 0; i < candidates.size() && i < count; ++i) colors.push_back(candidates[i].color);
  return colors;
}

PaletteHandle CreateAdaptivePalette(TDIBReader& reader, int colors, int leafDepth, bool staticColors) {
  constexpr int kStaticHalf = 10;
  const int size = staticColors ? 256 : colors;
  const int first = staticColors ? kStaticHalf : 0;
  const int room = size - (staticColors ? 2 * kStaticHalf : 0);

  TColorQuantizer quantizer(room, leafDepth);
  quantizer.AddImage(reader);
  const TColorTable found = quantizer.Colors();

  TColorTable entries(static_cast<size_t>(size));
  if (staticColors) {
    const auto statics = StaticColors();
    std::copy_n(statics.begin(), kStaticHalf, entries.begin());
    std::copy_n(statics.begin() + kStaticHalf, kStaticHalf, entries.end() - kStaticHalf);
  }
  // The quantizer's own limit is at least one colour, so with a room of 0 it can still return one;
  // the minimum keeps that colour from being written past the table.
  size_t placed = std::min(found.size(), static_cast<size_t>(room));
  std::copy_n(found.begin(), placed, entries.begin() + first);
  if (placed < static_cast<size_t>(room)) {
    // The static colours join the list so that no pruned colour spends a place on one the table
    // already holds.
    TColorTable taken = found;
    if (staticColors) taken.insert(taken.end(), entries.begin(), entries.begin() + first);
    if (staticColors) taken.insert(taken.end(), entries.end() - kStaticHalf, entries.end());
    const TColorTable pruned = quantizer.PrunedColors(reader, static_cast<size_t>(room) - placed, taken);
    std::copy(pruned.begin(), pruned.end(), entries.begin() + first + static_cast<std::ptrdiff_t>(placed));
    placed += pruned.size();
  }
  const TRGBQuad filler = entries.empty() ? TRGBQuad{} : entries[0];
  // With static colours, 200 octree colours and 20 pruned ones, entries 10 to 229 are set and 230
  // to 245 get the filler.
  std::fill(entries.begin() + first + static_cast<std::ptrdiff_t>(placed), entries.begin() + first + room, filler);
  return CreatePalette(std::move(entries));
}

}  // namespace mirelo
