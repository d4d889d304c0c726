#include "gif/colour/color_reduction.h"

#include <algorithm>
#include <optional>

#include "gif/colour/color_lookup.h"
#include "gif/colour/dither.h"
#include "gif/colour/fixed_palettes.h"
#include "gif/colour/octree.h"

namespace mirelo {

namespace {

constexpr uint8_t kLastDitherKind = 6;
constexpr int kAdaptiveLeafDepth = 8;

// Without diffusion each pixel is its own lookup; only the order matters
// (for lookups that remember their first answer per key), and it is the
// plain engine's: even rows left to right, odd rows right to left. Calling
// the lookup of a known final type lets the compiler inline it.
template <typename Lookup>
void MapRows(Lookup& lookup, TDIBReader& reader, const TIndexRows& rows) {
  const int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const uint8_t* source = reader.ScanLine(y);
    uint8_t* target = rows(y);
    if (y % 2 == 0) {
      for (int x = 0; x < width; ++x) {
        const uint8_t* p = source + 3 * static_cast<size_t>(x);
        target[x] = lookup.MapColor(p[2], p[1], p[0]).index;
      }
    } else {
      for (int x = width - 1; x >= 0; --x) {
        const uint8_t* p = source + 3 * static_cast<size_t>(x);
        target[x] = lookup.MapColor(p[2], p[1], p[0]).index;
      }
    }
  }
}

// The engine's walk: each row from its current column in its direction.
// `dither` maps one pixel through the engine.
template <typename Dither>
void DitherRows(TDitherEngine& engine, TDIBReader& reader, const TIndexRows& rows, Dither dither) {
  const int width = reader.Width();
  for (int y = 0; y < reader.Height(); ++y) {
    const uint8_t* source = reader.ScanLine(y);
    uint8_t* target = rows(y);
    for (int x = engine.Column(); x >= 0 && x < width; x = engine.Column()) {
      const uint8_t* p = source + 3 * static_cast<size_t>(x);
      target[x] = dither(p[2], p[1], p[0]).index;
    }
    engine.NextRow();
  }
}

template <typename Lookup>
bool ReduceWith(Lookup& lookup, uint8_t dither_kind, TDIBReader& reader, const TIndexRows& rows) {
  if (lookup.Colors() == 0 || dither_kind > kLastDitherKind) return false;
  if (dither_kind == 0) {
    MapRows(lookup, reader, rows);
  } else if (dither_kind == 1) {
    TFloydSteinbergDitherer engine(reader.Width(), lookup);
    DitherRows(engine, reader, rows,
               [&](uint8_t r, uint8_t g, uint8_t b) { return engine.DitherPixelWith(lookup, r, g, b); });
  } else {
    const auto engine = CreateDitherEngine(dither_kind, reader.Width(), lookup);
    DitherRows(*engine, reader, rows, [&](uint8_t r, uint8_t g, uint8_t b) { return engine->DitherPixel(r, g, b); });
  }
  return true;
}

}  // namespace

PaletteHandle ReductionPalette(TDIBReader& reader, uint8_t method, int32_t reduction_depth,
                               const PaletteHandle& custom_palette) {
  switch (method) {
    case 1: return DefaultPalette();
    case 2: return CreateHalftonePalette();
    case 3: return CreateFourGrayPalette();
    case 4: return CreateMonochromePalette();
    case 5: return CreateGrayScalePalette();
    case 6: return CreateNetscapePalette();
    case 7: {
      // 2^depth colours; depths outside 0 … 8 would ask for no colour at all
      // or for more than a GIF colour table holds.
      const int depth = std::clamp<int32_t>(reduction_depth, 0, 8);
      return CreateAdaptivePalette(reader, 1 << depth, kAdaptiveLeafDepth, false);
    }
    case 8: return CreateAdaptivePalette(reader, 256, kAdaptiveLeafDepth, true);
    case 9: {
      if (custom_palette == nullptr) return nullptr;
      return CreatePalette(FirstEntries(custom_palette->entries, kMaxColorTableEntries));
    }
    default: return nullptr;
  }
}

bool ReduceRows(TDIBReader& reader, uint8_t method, uint8_t dither_kind, const PaletteHandle& palette,
                const TIndexRows& rows) {
  switch (method) {
    case 4: {
      TMonochromeLookup lookup(palette);
      return ReduceWith(lookup, dither_kind, reader, rows);
    }
    case 5: {
      TGrayScaleLookup lookup(palette);
      return ReduceWith(lookup, dither_kind, reader, rows);
    }
    case 6: {
      TNetscapeColorLookup lookup(palette);
      return ReduceWith(lookup, dither_kind, reader, rows);
    }
    default: {
      TFastColorLookup lookup(palette);
      return ReduceWith(lookup, dither_kind, reader, rows);
    }
  }
}

std::unique_ptr<TBitmap> ReduceColors(TBitmap& source, uint8_t method, uint8_t dither_kind, int32_t reduction_depth,
                                      PaletteHandle custom_palette) {
  auto result = std::make_unique<TBitmap>();
  if (method == 0) {
    result->Assign(&source);
    result->SetPixelFormat(TPixelFormat::pf24bit);
    return result;
  }
  constexpr uint8_t kLastMethod = 9;
  if (method > kLastMethod) return result;
  TDIBReader reader(source, TPixelFormat::pf24bit);
  const PaletteHandle palette = ReductionPalette(reader, method, reduction_depth, custom_palette);
  // The 8-bit rows are made for the first row the reduction writes, so that
  // one that cannot run leaves the result empty.
  std::optional<TDIBWriter> writer;
  auto make_writer = [&] { writer.emplace(*result, TPixelFormat::pf8bit, reader.Width(), reader.Height(), palette); };
  const bool reduced = ReduceRows(reader, method, dither_kind, palette, [&](int y) {
    if (!writer) make_writer();
    return writer->ScanLine(y);
  });
  // A picture without rows still needs its writer, which refuses the size.
  if (reduced && !writer) make_writer();
  if (writer) writer->Finish();
  return result;
}

}  // namespace mirelo
