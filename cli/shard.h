// --shard K/N: a split of the inputs that every machine works out alike.
// Each input has a key: its path relative to the FOLDER it was found in
// ("2019/03/scan.bmp"), or the path as given for a file named directly or
// listed with --files-from. The key's FNV-1a 64-bit hash modulo N chooses
// its shard, so the split depends neither on the order of a listing nor on
// where the folder is mounted, and the N shards hold every input once.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace mirelo::cli {

struct Shard {
  uint32_t index = 1;  // K, from 1
  uint32_t count = 1;  // N; one shard is the whole input
};

// FNV-1a, 64 bits (offset basis 14695981039346656037, prime 1099511628211).
uint64_t Fnv1a64(std::string_view bytes);

// Whether the input with this key falls into the shard.
bool InShard(std::string_view key, const Shard& shard);

// "K/N" with 1 ≤ K ≤ N ≤ kMaxShards; nothing for anything else.
inline constexpr uint32_t kMaxShards = 1000000;
std::optional<Shard> ParseShard(const std::string& text);

}  // namespace mirelo::cli
