#include "gif/colour/octree.h"

#include <algorithm>

namespace mirelo {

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
      const int child = (((red >> bit) & 1) << 2) | (((green >> bit) & 1) << 1) | ((blue >> bit) & 1);
      link = &node->children[static_cast<size_t>(child)];
    }
  }
  ++node->pixelCount;
  node->redSum += red;
  node->greenSum += green;
  node->blueSum += blue;
  lastLeaf_ = node;
  lastColor_ = color;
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
    child.reset();
    ++children;
  }
  node->leaf = true;
  leafCount_ -= children - 1;
  lastLeaf_ = nullptr;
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
  const size_t placed = std::min(found.size(), static_cast<size_t>(room));
  std::copy_n(found.begin(), placed, entries.begin() + first);
  const TRGBQuad filler = entries.empty() ? TRGBQuad{} : entries[0];
  std::fill(entries.begin() + first + static_cast<std::ptrdiff_t>(placed), entries.begin() + first + room, filler);
  return CreatePalette(std::move(entries));
}

}  // namespace mirelo
