// The PNG codec for users: TPNGObject with its chunk classes and errors.
//
//   TPNGObject png;
//   png.Assign(&bitmap);          // import a TBitmap
//   png.SaveToFile("out.png");    // Sub filter, zlib level 7
#pragma once

#include "png/chunk_ihdr.h"
#include "png/chunk_registry.h"
#include "png/chunks.h"
#include "png/png_exceptions.h"
#include "png/png_object.h"
