# Row access, colour lookups, fixed palettes, octree, dithering and reduction.
list(APPEND MIRELO_GIF_SOURCES
  dib.cpp
  color_lookup.cpp
  fixed_palettes.cpp
  octree.cpp
  dither.cpp
  color_reduction.cpp
)
