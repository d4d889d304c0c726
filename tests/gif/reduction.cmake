# Tests of row access, lookups, palettes, octree, dithering and reduction.
