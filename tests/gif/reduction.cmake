# Tests of row access, lookups, palettes, octree, dithering and reduction.
mirelo_add_test(gif_reduction_tests
  SOURCES color_lookup_test.cpp dib_test.cpp dither_test.cpp octree_test.cpp color_reduction_test.cpp
  LIBS mirelo_gif)
