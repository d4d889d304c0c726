// Octree colour quantisation: builds an adaptive palette of at most a given
// number of colours from the pixels of an image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gif/colour/dib.h"
#include "platform/palette.h"

namespace mirelo {

struct TOctreeNode {
  bool leaf = false;
  uint32_t pixelCount = 0;
  // 64-bit: a 32-bit sum overflows once some 16 million pixels of one bright
  // component reach the same leaf.
  uint64_t redSum = 0;
  uint64_t greenSum = 0;
  uint64_t blueSum = 0;
  std::array<std::unique_ptr<TOctreeNode>, 8> children;
  // The next node in the reducible list of this node's depth.
  TOctreeNode* next = nullptr;
  // For a leaf made by merging, its place among those counted again for
  // colours to fill a table with (TColorQuantizer::PrunedColors); -1 otherwise.
  int prunedSlot = -1;
};

class TColorQuantizer {
 public:
  static constexpr int kMaxLeafDepth = 8;

  // `leafDepth` (1 … 8) is the depth at which nodes become leaves; 8 keeps
  // every distinct colour apart until the tree has to be reduced.
  TColorQuantizer(int maxColors, int leafDepth);
  ~TColorQuantizer();
  TColorQuantizer(const TColorQuantizer&) = delete;
  TColorQuantizer& operator=(const TColorQuantizer&) = delete;

  // Adds one pixel, then reduces the tree while it has more leaves than
  // colours allowed.
  void AddColor(uint8_t red, uint8_t green, uint8_t blue);
  // Adds every pixel of a 24-bit image, rows from the top, left to right.
  void AddImage(TDIBReader& reader);

  int LeafCount() const { return leafCount_; }
  // One colour per leaf, depth first with children in index order; each
  // component is the leaf's average.
  TColorTable Colors() const;
  // One merge can remove several leaves at once, leaving fewer colours than
  // allowed although the image has more. Up to `count` colours to make up
  // for that: the pixels of the image behind `reader` (the image added) are
  // counted again by the octant one level below each leaf made by merging,
  // the colours the merges pruned, and the averages of the most populous of
  // those octants are returned, most populous first (ties in the order of
  // Colors), leaving out colours in `taken`. Empty when no leaf was made by
  // merging.
  TColorTable PrunedColors(TDIBReader& reader, size_t count, const TColorTable& taken);

 private:
  // Merges the children of one reducible node into it; false when no node
  // is left to merge.
  bool ReduceTree();

  std::unique_ptr<TOctreeNode> root_;
  int leafCount_ = 0;
  std::array<TOctreeNode*, kMaxLeafDepth> reducible_{};
  int maxColors_;
  int leafDepth_;
  bool merged_ = false;
  // The leaf the last pixel went to, while the tree keeps its shape: runs of
  // one colour then skip the walk from the root.
  TOctreeNode* lastLeaf_ = nullptr;
  uint32_t lastColor_ = 0;
};

// An adaptive palette for the 24-bit image behind `reader`. Without static
// colours: `colors` entries, the octree's colours from entry 0. With static
// colours: 256 entries, the display's first ten static colours at 0 … 9, its
// last ten at 246 … 255 and up to 236 octree colours from entry 10. When
// merging left fewer leaves than that, the octree's colours are followed by
// the pruned colours of the most populous octants (PrunedColors), so that an
// image with enough colours fills the table. Positions still open repeat
// entry 0, so they never win a nearest-colour search over an earlier entry.
PaletteHandle CreateAdaptivePalette(TDIBReader& reader, int colors, int leafDepth, bool staticColors);

}  // namespace mirelo
