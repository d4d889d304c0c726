// Bitmap files whose rows are mapped instead of read: the pixels are the
// file's, edits go to a copy and never to the file, a file truncated,
// rewritten or replaced while mapped leaves the complete old picture, and
// every case that is not mapped is read with the same result.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "bmp/bmp_format.h"
#include "platform/bitmap.h"
#include "platform/canvas.h"
#include "platform/exceptions.h"
#include "platform/file_mapping.h"
#include "platform/stream.h"
#include "tests/support/bitmap_pixels.h"
#include "tests/support/sanitizers.h"
#include "tests/support/temp_folder.h"

namespace mirelo {
namespace {

using enum TPixelFormat;

const std::string kMappingSuite = std::string(MIRELO_CORPORA) + "/bmpsuite/";

void WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  TFileStream file(path, fmCreate);
  file.WriteBuffer(bytes.data(), bytes.size());
}

// 1000 × 600 pixels: rows of more than 64 KiB at every depth, so mapped at
// the usual threshold; no two neighbouring pixels alike.
std::unique_ptr<TBitmap> Pattern(TPixelFormat format, unsigned seed) {
  auto bitmap = std::make_unique<TBitmap>(1000, 600, format);
  for (int y = 0; y < bitmap->Height(); ++y) {
    uint8_t* row = bitmap->ScanLine(y);
    for (size_t i = 0; i < bitmap->RowStride(); ++i) row[i] = static_cast<uint8_t>(i * 7 + y * 13 + seed);
  }
  return bitmap;
}

bool Mapped(const TBitmap& bitmap) { return bitmap.Image().pixels.Mapped(); }

// A lease break is a signal the breaker waits on; ThreadSanitizer would hold it
// back until the kernel stops waiting (its lease-break time, 45 s) and lets the
// change through under the mapping.
constexpr const char* kSignalsDelayed = "ThreadSanitizer delays the lease-break signal";

class MappedBitmap : public ::testing::Test {
 protected:
  void SetUp() override {
    // Leases are not had on every file system (NFS has none).
    const std::string probe = folder_ / "probe";
    WriteFileBytes(probe, {1, 2, 3});
    TFileStream stream(probe, fmOpenRead);
    if (stream.Mapping() == nullptr) GTEST_SKIP() << "files in " << folder_.Path() << " cannot be leased";
  }

  // Saves the pattern as a bitmap file and loads it back.
  std::unique_ptr<TBitmap> SaveAndLoad(TPixelFormat format, const std::string& path) {
    Pattern(format, 1)->SaveToFile(path);
    auto loaded = std::make_unique<TBitmap>();
    loaded->LoadFromFile(path);
    return loaded;
  }

  testing::TempFolder folder_;
};

TEST_F(MappedBitmap, DirectRowsAreTheFilesBytesAtEveryDepth) {
  for (TPixelFormat format : {pf1bit, pf4bit, pf8bit, pf15bit, pf16bit, pf24bit, pf32bit}) {
    SCOPED_TRACE(static_cast<int>(format));
    const auto original = Pattern(format, 1);
    const std::string path = folder_ / "picture.bmp";
    original->SaveToFile(path);
    TBitmap loaded;
    loaded.LoadFromFile(path);
    EXPECT_TRUE(Mapped(loaded));
    EXPECT_EQ(loaded.PixelFormat(), format);
    EXPECT_EQ(loaded.ColorTable(), original->ColorTable());
    // The rows start wherever the file puts them (54 bytes and a colour
    // table in): nothing may assume they are aligned.
    EXPECT_EQ(testing::PixelsOf(loaded), testing::PixelsOf(*original));
  }
}

TEST_F(MappedBitmap, EditsGoToACopyAndNeverToTheFile) {
  struct Edit {
    const char* name;
    TPixelFormat format;
    std::function<void(TBitmap&)> apply;
  };
  const Edit edits[] = {
      {"pixel set", pf24bit, [](TBitmap& b) { b.SetPixel(3, 4, clRed); }},
      {"row written", pf32bit, [](TBitmap& b) { b.ScanLine(599)[0] ^= 0xFF; }},
      {"drawn on", pf24bit,
       [](TBitmap& b) {
         b.Canvas().FillRect(TRect{0, 0, 10, 10});
       }},
      {"colour table changed", pf8bit,
       [](TBitmap& b) {
         b.SetColorTable({TRGBQuad{1, 2, 3, 0}});
       }},
      {"palette changed", pf4bit,
       [](TBitmap& b) {
         b.SetPalette(CreatePalette({TRGBQuad{9, 9, 9, 0}}));
       }},
      {"format changed", pf24bit, [](TBitmap& b) { b.SetPixelFormat(pf8bit); }},
      {"resized", pf24bit, [](TBitmap& b) { b.SetSize(999, 600); }},
  };
  for (const Edit& edit : edits) {
    SCOPED_TRACE(edit.name);
    const std::string path = folder_ / "picture.bmp";
    auto loaded = SaveAndLoad(edit.format, path);
    const std::vector<uint8_t> file_before = ReadWholeFile(path);
    const std::vector<TColor> picture_before = testing::PixelsOf(*loaded);
    TBitmap sharer;
    sharer.Assign(loaded.get());
    edit.apply(*loaded);
    EXPECT_FALSE(Mapped(*loaded));
    EXPECT_NE(testing::PixelsOf(*loaded), picture_before);
    EXPECT_TRUE(Mapped(sharer));
    EXPECT_EQ(testing::PixelsOf(sharer), picture_before);
    EXPECT_EQ(ReadWholeFile(path), file_before);
  }
}

TEST_F(MappedBitmap, AFileThatChangesWhileMappedLeavesTheCompleteOldPicture) {
  if (testing::kThreadSanitizer) GTEST_SKIP() << kSignalsDelayed;
  struct Change {
    const char* name;
    std::function<void(const std::string& path, const std::string& other)> apply;
  };
  const Change changes[] = {
      {"truncated to nothing",
       [](const std::string& path, const std::string&) { ASSERT_EQ(::truncate(path.c_str(), 0), 0); }},
      // Then the lease break reaches a process that is not the one waiting.
      {"truncated by another process",
       [](const std::string& path, const std::string&) {
         const pid_t child = ::fork();
         ASSERT_GE(child, 0);
         if (child == 0) ::_exit(::truncate(path.c_str(), 0) == 0 ? 0 : 1);
         int status = -1;
         ASSERT_EQ(::waitpid(child, &status, 0), child);
         ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
       }},
      {"truncated to half",
       [](const std::string& path, const std::string&) {
         ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(std::filesystem::file_size(path) / 2)), 0);
       }},
      {"rewritten in place",
       [](const std::string& path, const std::string& other) { WriteFileBytes(path, ReadWholeFile(other)); }},
      {"written to without truncating",
       [](const std::string& path, const std::string&) {
         const int fd = ::open(path.c_str(), O_WRONLY);
         ASSERT_GE(fd, 0);
         const std::vector<uint8_t> zeros(200000, 0);
         ASSERT_EQ(::pwrite(fd, zeros.data(), zeros.size(), 1000), static_cast<ssize_t>(zeros.size()));
         ::close(fd);
       }},
      {"replaced", [](const std::string& path, const std::string& other) {
         std::filesystem::copy_file(other, path + ".new");
         std::filesystem::rename(path + ".new", path);
       }}};
  for (const Change& change : changes) {
    SCOPED_TRACE(change.name);
    const std::string path = folder_ / "picture.bmp";
    const std::string other = folder_ / "other.bmp";
    Pattern(pf24bit, 2)->SaveToFile(other);
    auto loaded = SaveAndLoad(pf24bit, path);
    ASSERT_TRUE(Mapped(*loaded));
    const std::vector<TColor> before = testing::PixelsOf(*loaded);
    const std::vector<uint8_t> file_before = ReadWholeFile(path);
    change.apply(path, other);
    ASSERT_NE(ReadWholeFile(path), file_before);
    EXPECT_EQ(testing::PixelsOf(*loaded), before);
    std::filesystem::remove(path);
  }
}

// The picture is read on another thread while the file is cut short: every
// read sees the whole old picture, before the cut and after.
TEST_F(MappedBitmap, ReadersOnOtherThreadsNeverSeeTheFileChange) {
  if (testing::kThreadSanitizer) GTEST_SKIP() << kSignalsDelayed;
  const std::string path = folder_ / "picture.bmp";
  auto loaded = SaveAndLoad(pf24bit, path);
  ASSERT_TRUE(Mapped(*loaded));
  auto checksum = [](const TBitmap& bitmap) {
    uint64_t sum = 0;
    for (int y = 0; y < bitmap.Height(); ++y) {
      const uint8_t* row = bitmap.ScanLine(y);
      for (size_t i = 0; i < bitmap.RowStride(); ++i) sum = sum * 31 + row[i];
    }
    return sum;
  };
  const uint64_t expected = checksum(*loaded);
  TBitmap reader_copy;
  reader_copy.Assign(loaded.get());
  std::atomic<bool> stop{false};
  std::atomic<int> reads{0}, wrong{0};
  std::thread reader([&] {
    while (!stop.load() || reads.load() < 4) {
      if (checksum(reader_copy) != expected) ++wrong;
      ++reads;
    }
  });
  while (reads.load() < 2) std::this_thread::yield();
  ASSERT_EQ(::truncate(path.c_str(), 100), 0);
  stop = true;
  reader.join();
  EXPECT_EQ(wrong.load(), 0);
  EXPECT_EQ(checksum(*loaded), expected);
}

// Reads `path` through a file stream that appends to the file once the
// headers were read, when the reader asks for the mapping.
class GrowingFileStream : public TFileStream {
 public:
  explicit GrowingFileStream(const std::string& path) : TFileStream(path, fmOpenRead) {}
  std::shared_ptr<const TFileMapping> Mapping() override {
    std::FILE* file = std::fopen(FileName().c_str(), "ab");
    std::fputs("more", file);
    std::fclose(file);
    return TFileStream::Mapping();
  }
};

TEST_F(MappedBitmap, WhatCannotBeMappedIsReadWithTheSamePixels) {
  const std::string path = folder_ / "picture.bmp";
  const auto original = Pattern(pf24bit, 3);
  original->SaveToFile(path);
  struct Case {
    const char* name;
    std::function<std::shared_ptr<TBitmapImage>()> load;
  };
  const Case cases[] = {
      {"not a file",
       [&] {
         TMemoryStream memory;
         memory.LoadFromFile(path);
         return ReadBmpImage(memory);
       }},
      {"open for writing elsewhere, so not leased",
       [&] {
         const int writer = ::open(path.c_str(), O_WRONLY);
         TFileStream stream(path, fmOpenRead);
         auto image = ReadBmpImage(stream);
         ::close(writer);
         return image;
       }},
      {"grown after its headers were read",
       [&] {
         GrowingFileStream stream(path);
         return ReadBmpImage(stream);
       }},
      {"rows below the threshold",
       [&] {
         TFileStream stream(path, fmOpenRead);
         return ReadBmpImage(stream, uint64_t{1} << 40);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TBitmap loaded;
    loaded.SetImage(c.load());
    EXPECT_FALSE(Mapped(loaded));
    EXPECT_EQ(testing::PixelsOf(loaded), testing::PixelsOf(*original));
  }
}

// Every file of the suite loads from its file (mapped wherever its rows are
// kept as stored) exactly as from memory (read), or fails the same way;
// RLE, bit fields that are not kept as stored and 2-bit rows are read.
TEST_F(MappedBitmap, TheBitmapSuiteLoadsTheSameMappedAsRead) {
  int mapped = 0, read = 0;
  for (const char* set : {"g", "q", "b"}) {
    for (const auto& entry : std::filesystem::directory_iterator(kMappingSuite + set)) {
      const std::string path = entry.path().string();
      if (entry.path().extension() != ".bmp") continue;
      SCOPED_TRACE(path);
      TMemoryStream memory;
      memory.LoadFromFile(path);
      std::shared_ptr<TBitmapImage> from_memory, from_file;
      std::string memory_error, file_error;
      try {
        from_memory = ReadBmpImage(memory);
      } catch (const Exception& e) {
        memory_error = e.what();
      }
      try {
        TFileStream stream(path, fmOpenRead);
        from_file = ReadBmpImage(stream, 1);
      } catch (const Exception& e) {
        file_error = e.what();
      }
      EXPECT_EQ(file_error, memory_error);
      if (from_memory == nullptr || from_file == nullptr) continue;
      from_file->pixels.Mapped() ? ++mapped : ++read;
      EXPECT_EQ(from_file->width, from_memory->width);
      EXPECT_EQ(from_file->height, from_memory->height);
      EXPECT_EQ(from_file->format, from_memory->format);
      EXPECT_EQ(from_file->bottom_up, from_memory->bottom_up);
      EXPECT_EQ(from_file->colors, from_memory->colors);
      ASSERT_EQ(from_file->stride, from_memory->stride);
      for (int y = 0; y < from_file->height; ++y)
        ASSERT_EQ(std::memcmp(from_file->Row(y), from_memory->Row(y), from_file->stride), 0) << "row " << y;
    }
  }
  // pal8topdown, rgb24, rgb32 and the like are mapped; the RLE, 2-bit and
  // odd bit-field files are read.
  EXPECT_GT(mapped, 30);
  EXPECT_GT(read, 10);
}

}  // namespace
}  // namespace mirelo
