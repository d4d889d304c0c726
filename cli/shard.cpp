/*
 * Assigns inputs to shards by hashing their keys, and parses the K/N text that selects a shard.
 */
#include "cli/shard.h"

#include <cctype>

namespace mirelo::cli {

uint64_t Fnv1a64(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    // Without the cast, a signed char of 0x80 or above would extend its sign into the upper bits
    // and change the hash.
    hash ^= static_cast<unsigned char>(c);
    hash *= 1099511628211ull;
  }
  return hash;
}

bool InShard(std::string_view key, const Shard& shard) {
  // The index counts from 1: remainder 2 of 4 belongs to shard 3.
  return shard.count <= 1 || Fnv1a64(key) % shard.count == shard.index - 1;
}

namespace {

// A whole number of at most seven digits, without sign or spaces.
std::optional<uint32_t> SmallNumber(const std::string& text) {
  // Seven digits cannot overflow uint32_t.
  if (text.empty() || text.size() > 7) return std::nullopt;
  uint32_t value = 0;
  for (const char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return std::nullopt;
    value = value * 10 + static_cast<uint32_t>(c - '0');
  }
  return value;
}

}  // namespace

std::optional<Shard> ParseShard(const std::string& text) {
  const size_t slash = text.find('/');
  if (slash == std::string::npos) return std::nullopt;
  const std::optional<uint32_t> index = SmallNumber(text.substr(0, slash));
  const std::optional<uint32_t> count = SmallNumber(text.substr(slash + 1));
  if (!index || !count || *index < 1 || *index > *count || *count > kMaxShards) return std::nullopt;
  return Shard{*index, *count};
}

}  // namespace mirelo::cli
