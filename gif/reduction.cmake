# Row access, colour lookups, fixed palettes, octree, dithering and reduction.
list(APPEND MIRELO_GIF_SOURCES)
