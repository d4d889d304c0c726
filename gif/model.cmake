# Object model, colour tables, writer, encoders and bitmap import.
list(APPEND MIRELO_GIF_SOURCES)
