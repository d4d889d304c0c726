// The GIF codec: a GIF file held as a tree of objects (image, header with the
// global colour table, frames with local colour tables and extensions),
// written with LZW or run-length compression, made from bitmaps with
// colour reduction, read back, drawn and played.
#pragma once

#include "gif/animation/gif_painter.h"
#include "gif/base/gif_exception.h"
#include "gif/gif_registration.h"
#include "gif/model/color_map.h"
#include "gif/model/gif_extensions.h"
#include "gif/model/gif_frame.h"
#include "gif/model/gif_header.h"
#include "gif/model/gif_image.h"
#include "gif/model/gif_item.h"
#include "gif/model/gif_lists.h"
