# Tests of the object model, colour tables, writer, encoders and import.
mirelo_add_test(gif_model_tests
  SOURCES
    color_map_test.cpp
    gif_model_test.cpp
    gif_extensions_test.cpp
    gif_file_layout_test.cpp
    gif_writer_test.cpp
    lzw_encoder_test.cpp
    rle_encoder_test.cpp
    bitmap_import_test.cpp
    giflib_reference.cpp
  LIBS mirelo_gif gif)
