# Tests of the object model, colour tables, writer, encoders and import.
