// The GIF codec: a GIF file held as a tree of objects (image, header with the
// global colour table, frames with local colour tables and extensions),
// written with LZW or run-length compression, made from bitmaps with
// colour reduction, read back, drawn and played.
#pragma once

#include "gif/color_map.h"
#include "gif/gif_exception.h"
#include "gif/gif_extensions.h"
#include "gif/gif_frame.h"
#include "gif/gif_header.h"
#include "gif/gif_image.h"
#include "gif/gif_item.h"
#include "gif/gif_lists.h"
#include "gif/gif_painter.h"
#include "gif/gif_registration.h"
