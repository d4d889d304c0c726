/*
 * Keeps the pictures in flight within a byte limit, and works out that limit, what a picture needs
 * and how sizes are read and shown. Reserve hands out tickets and admits them strictly in order;
 * destroying the Reservation gives the bytes back and wakes the waiters. The counters are guarded
 * by mutex_, and in_flight_ never passes limit_.
 */
#include "cli/memory_budget.h"

#include <unistd.h>

#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <fstream>

#include "platform/exceptions.h"
#include "platform/text.h"

namespace mirelo::cli {

std::unique_ptr<MemoryBudget::Reservation> MemoryBudget::Reserve(uint64_t bytes) {
  // Checked before a ticket is taken: a ticket that is never served would block all later ones.
  if (bytes > limit_)
    throw Exception("needs about " + ByteSizeText(bytes) + " of memory, more than the limit of " +
                    ByteSizeText(limit_) + " (--memory-limit)");
  std::unique_lock<std::mutex> lock(mutex_);
  const uint64_t ticket = next_ticket_++;
  // With a limit of 100 and 70 in flight, a request for 40 waits, and so does a later one for 20
  // although it would fit.
  const auto admitted = [&] { return serving_ == ticket && in_flight_ + bytes <= limit_; };
  // Called with mutex_ held, so the callback must not reserve or release here.
  if (!admitted() && on_wait_) on_wait_();
  changed_.wait(lock, admitted);
  ++serving_;
  in_flight_ += bytes;
  changed_.notify_all();  // the next in line may fit too
  return std::make_unique<Reservation>(*this, bytes);
}

void MemoryBudget::Release(uint64_t bytes) {
  std::lock_guard<std::mutex> lock(mutex_);
  in_flight_ -= bytes;
  // Just one ticket can go next, and notify_one might wake a different waiter.
  changed_.notify_all();
}

uint64_t DefaultMemoryLimit() {
  std::ifstream meminfo("/proc/meminfo");
  std::string key;
  uint64_t kilobytes = 0;
  std::string unit;
  // A line "MemAvailable: 16000000 kB" gives 16000000 * 1024 / 2 = 8192000000 bytes.
  while (meminfo >> key >> kilobytes >> unit)
    if (key == "MemAvailable:") return kilobytes * 1024 / 2;
  const long pages = ::sysconf(_SC_PHYS_PAGES);
  const long page_size = ::sysconf(_SC_PAGESIZE);
  if (pages > 0 && page_size > 0) return static_cast<uint64_t>(pages) * static_cast<uint64_t>(page_size) / 2;
  return uint64_t{1} << 30;
}

std::optional<uint64_t> ParseByteSize(const std::string& text) {
  // Plain decimals only: no sign, exponent or hexadecimal.
  double value = 0;
  const char* end = text.data() + text.size();
  // Parsing stops at the first character that does not fit, so "1e3" leaves "e3" as a unit, which
  // is refused below.
  const auto [number_end, error] = std::from_chars(text.data(), end, value, std::chars_format::fixed);
  if (error != std::errc() || text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return std::nullopt;
  std::string unit = LowerAscii(std::string(number_end, end));
  int shift = 0;
  if (!unit.empty()) {
    const std::string prefixes = "kmgt";
    const size_t index = prefixes.find(unit[0]);
    if (index == std::string::npos) return std::nullopt;
    // k, m, g and t shift by 10, 20, 30 and 40 bits. A prefix is required, so "100b" is refused.
    shift = 10 * static_cast<int>(index + 1);
    unit.erase(0, 1);
  }
  if (!unit.empty() && unit != "b" && unit != "ib") return std::nullopt;
  const double bytes = std::ldexp(value, shift);
  // Refuses fractions of a byte, and keeps the cast in range.
  if (!(bytes >= 1) || bytes >= std::ldexp(1.0, 63)) return std::nullopt;
  return static_cast<uint64_t>(bytes);
}

std::string ByteSizeText(uint64_t bytes) {
  static constexpr const char* kUnits[] = {"KiB", "MiB", "GiB", "TiB", "PiB", "EiB"};
  if (bytes < 1024) return std::to_string(bytes) + " bytes";
  double value = static_cast<double>(bytes) / 1024;
  size_t unit = 0;
  while (value >= 1024 && unit + 1 < std::size(kUnits)) {
    value /= 1024;
    ++unit;
  }
  char text[32];
  std::snprintf(text, sizeof text, value < 10 ? "%.1f %s" : "%.0f %s", value, kUnits[unit]);
  return text;
}

uint64_t ConversionMemory(const std::optional<PictureProbe>& probe, uint64_t file_size, uint64_t limit) {
  if (!probe) return limit;
  // The bitmap the picture becomes and one working copy, 4 bytes per pixel
  // each at most. Measured peaks (4000 × 3000, every input and output kind,
  // rotated or not) stay within this.
  const uint64_t bitmaps = SizeProduct(SizeProduct(probe->width, probe->height), 8);
  // For 4000 × 3000 the bitmaps come to 96000000 bytes.
  return SizeSum(SizeSum(probe->decoded_bytes, bitmaps), file_size);
}

}  // namespace mirelo::cli
