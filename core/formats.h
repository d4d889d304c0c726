// The picture formats the program reads, registered once at start-up before
// any window or worker thread exists, and withdrawn at shut-down.
//
// The registries the codecs look classes up in are plain lists without a
// lock: every addition and withdrawal happens while one thread runs (at
// start-up, before any window, conversion worker or GIF painter thread
// exists, and at shut-down, after they have ended); in between they are only
// read, which any number of threads may do at once. They are: the picture
// formats of TPicture (platform/picture.h), filled by RegisterImageFormats
// below; the PNG chunk classes (png/chunk_registry.h) and the GIF extension
// labels and application identities (gif/io/extension_reader.h), which fill
// themselves with the codecs' own classes on first use (a function-local
// static, safe from any thread) and take further classes only at start-up.
// The PNG CRC tables are built once on first use in the same way and never
// change.
#pragma once

namespace mirelo {

void RegisterImageFormats();
void UnregisterImageFormats();

}  // namespace mirelo
