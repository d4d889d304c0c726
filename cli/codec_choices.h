// The codec settings the command line names: reduction methods, dither
// engines and PNG row filters by readable names, each with the codec's
// number and a line for the help text.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "png/filters.h"

namespace mirelo::cli {

struct NamedSetting {
  const char* name;
  int value;
  // One line for the help text; null for a second name of the same setting,
  // which is accepted but not listed.
  const char* help;
};

// The GIF reduction methods 0 … 9 (see ReductionPalette).
std::span<const NamedSetting> ReductionMethodNames();
// The dither kinds 0 … 6 (see CreateDitherEngine).
std::span<const NamedSetting> DitherEngineNames();
// The row filters, one bit per filter type as TFilterSet holds them;
// "adaptive" is all five.
std::span<const NamedSetting> FilterNames();

// The setting of a name (any case), or nothing.
std::optional<int> FindSetting(std::span<const NamedSetting> names, const std::string& name);
// The first (listed) name of a setting; "" when there is none.
std::string SettingName(std::span<const NamedSetting> names, int value);
// The listed names joined with `separator`.
std::string ListedNames(std::span<const NamedSetting> names, const char* separator);

// The methods the command line gives a meaning to --colors and --palette
// for, and the one that reduces nothing.
inline constexpr uint8_t kReduceNone = 0;
inline constexpr uint8_t kReduceOptimized = 7;
inline constexpr uint8_t kReduceCustomPalette = 9;

// "sub", "up,paeth", "adaptive": the filters of a comma-separated list of
// names; nothing when a name is unknown or the list is empty.
std::optional<TFilterSet> ParseFilterList(const std::string& text);
// The set as the command line names it ("sub", "adaptive", "up,paeth").
std::string FilterListName(TFilterSet filters);

}  // namespace mirelo::cli
