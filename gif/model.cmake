# Object model, colour tables, writer, encoders and bitmap import.
list(APPEND MIRELO_GIF_SOURCES
  gif_item.cpp
  color_map.cpp
  color_map_owners.cpp
  gif_header.cpp
  gif_frame.cpp
  gif_extensions.cpp
  extension_reader.cpp
  gif_lists.cpp
  gif_image.cpp
  gif_writer.cpp
  gif_encoder.cpp
  lzw_encoder.cpp
  rle_encoder.cpp
  bitmap_import.cpp
)
