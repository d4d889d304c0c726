// The batch's memory budget: a worker reserves what a picture will take
// before decoding it and waits while the pictures in flight would pass the
// budget; a picture that needs more than the whole budget fails at once.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "core/picture_probe.h"

namespace mirelo::cli {

class MemoryBudget {
 public:
  // `on_wait` is called when a request has to wait, before it waits (lets a
  // test see a worker held back without guessing when it gets there).
  explicit MemoryBudget(uint64_t limit, std::function<void()> on_wait = {})
      : limit_(limit), on_wait_(std::move(on_wait)) {}
  MemoryBudget(const MemoryBudget&) = delete;
  MemoryBudget& operator=(const MemoryBudget&) = delete;

  uint64_t Limit() const { return limit_; }

  // Holds its bytes until it is destroyed.
  class Reservation {
   public:
    Reservation(MemoryBudget& budget, uint64_t bytes) : budget_(&budget), bytes_(bytes) {}
    ~Reservation() { budget_->Release(bytes_); }
    Reservation(const Reservation&) = delete;
    Reservation& operator=(const Reservation&) = delete;

   private:
    MemoryBudget* budget_;
    uint64_t bytes_;
  };

  // Waits until `bytes` fit beside the reservations in flight (at once when
  // there are none); requests are served in the order they came, so a large
  // picture is not passed over forever by small ones. Raises Exception when
  // `bytes` is more than the whole budget.
  [[nodiscard]] std::unique_ptr<Reservation> Reserve(uint64_t bytes);

 private:
  void Release(uint64_t bytes);

  const uint64_t limit_;
  const std::function<void()> on_wait_;
  std::mutex mutex_;
  std::condition_variable changed_;
  uint64_t in_flight_ = 0;
  uint64_t next_ticket_ = 0;
  uint64_t serving_ = 0;
};

// Half of the memory the system reports available (MemAvailable), or half
// of the physical memory where that is not reported.
uint64_t DefaultMemoryLimit();

// "512M", "2G", "1.5G", "65536": bytes with an optional K, M, G or T (powers
// of 1024, "KiB", "KB" and lower case alike). Nothing for anything else or 0.
std::optional<uint64_t> ParseByteSize(const std::string& text);
// "1.5 GiB", "512 MiB", "800 bytes".
std::string ByteSizeText(uint64_t bytes);

// What converting a picture takes at its peak: the decoder's buffers for it
// (or the whole budget when its header could not be read, so that it runs
// alone), the bitmap it becomes and a full working copy (the rotated picture
// or an encoder's own buffer) at 32 bits per pixel, and the file.
uint64_t ConversionMemory(const std::optional<PictureProbe>& probe, uint64_t file_size, uint64_t limit);

}  // namespace mirelo::cli
