/*
 * Keeps one table per codec setting and translates between the names typed on the command line and
 * the numbers the codec takes. A row with a null help text is a second name: FindSetting accepts
 * it, while SettingName and ListedNames pass over it. Filter rows hold bit masks instead of
 * ordinals, so ParseFilterList can merge several names into one set and FilterListName can turn a
 * set back into names.
 */
#include "cli/codec_choices.h"

#include "platform/text.h"

namespace mirelo::cli {

namespace {

// Rows are listed in this order. The values of "none", "optimized" and "palette" must stay equal
// to kReduceNone, kReduceOptimized and kReduceCustomPalette in the header.
constexpr NamedSetting kReductionMethods[] = {
    {"none", 0, "the picture's own colours; more than 256 fail"},
    {"static", 1, "the 20 static colours of the system"},
    {"halftone", 2, "the 256-colour halftone palette"},
    {"gray4", 3, "4 greys: black, 128, 192, white"},
    {"grey4", 3, nullptr},
    {"mono", 4, "black and white, by brightness"},
    {"black-white", 4, nullptr},
    {"gray", 5, "256 greys, by brightness"},
    {"grey", 5, nullptr},
    {"web216", 6, "the 216-colour cube (6 levels of each primary)"},
    {"cube", 6, nullptr},
    {"optimized", 7, "--colors octree colours of the picture"},
    {"octree", 7, nullptr},
    {"optimized-static", 8, "236 octree colours and the 20 static colours"},
    {"palette", 9, "the colour table of the --palette picture"},
};

constexpr NamedSetting kDitherEngines[] = {
    {"none", 0, "each pixel takes its nearest colour"},
    {"floyd-steinberg", 1, "Floyd-Steinberg (2 rows)"},
    {"fs", 1, nullptr},
    {"stucki", 2, "Stucki (3 rows)"},
    {"sierra", 3, "Sierra (3 rows)"},
    {"jarvis-judice-ninke", 4, "Jarvis, Judice and Ninke (3 rows)"},
    {"jarvis", 4, nullptr},
    {"stevenson-arce", 5, "Stevenson and Arce (4 rows)"},
    {"burkes", 6, "Burkes (2 rows)"},
};

// The result holds a filter type only while its number is below 8.
constexpr uint8_t Bit(TFilterType type) { return static_cast<uint8_t>(1u << static_cast<unsigned>(type)); }

constexpr NamedSetting kFilters[] = {
    {"none", Bit(TFilterType::None), "rows as they are"},
    {"sub", Bit(TFilterType::Sub), "each byte less the one to its left"},
    {"up", Bit(TFilterType::Up), "each byte less the one above"},
    {"average", Bit(TFilterType::Average), "each byte less the mean of left and above"},
    {"paeth", Bit(TFilterType::Paeth), "each byte less the Paeth prediction"},
    {"adaptive", TFilterSet::All().Bits(), "the writer chooses among all five per row"},
};

}  // namespace

std::span<const NamedSetting> ReductionMethodNames() { return kReductionMethods; }
std::span<const NamedSetting> DitherEngineNames() { return kDitherEngines; }
std::span<const NamedSetting> FilterNames() { return kFilters; }

std::optional<int> FindSetting(std::span<const NamedSetting> names, const std::string& name) {
  for (const NamedSetting& named : names)
    if (SameTextAscii(named.name, name)) return named.value;
  return std::nullopt;
}

std::string SettingName(std::span<const NamedSetting> names, int value) {
  for (const NamedSetting& named : names)
    if (named.value == value && named.help != nullptr) return named.name;
  return "";
}

std::string ListedNames(std::span<const NamedSetting> names, const char* separator) {
  std::string listed;
  for (const NamedSetting& named : names) {
    if (named.help == nullptr) continue;
    if (!listed.empty()) listed += separator;
    listed += named.name;
  }
  return listed;
}

std::optional<TFilterSet> ParseFilterList(const std::string& text) {
  uint8_t bits = 0;
  size_t start = 0;
  while (true) {
    const size_t comma = text.find(',', start);
    // Without a further comma the length is huge and substr stops at the end of the text. An empty
    // piece, as in "" or "up,", matches no name and rejects the whole list.
    const std::optional<int> filter = FindSetting(kFilters, text.substr(start, comma - start));
    if (!filter) return std::nullopt;
    // Merging with OR makes order and repeats irrelevant: with PNG's numbers, Up 2 and Paeth 4,
    // "up,paeth" and "paeth,up,up" both give 4 | 16 = 20.
    bits = static_cast<uint8_t>(bits | *filter);
    if (comma == std::string::npos) break;
    start = comma + 1;
  }
  return TFilterSet::FromBits(bits);
}

std::string FilterListName(TFilterSet filters) {
  // The whole set is looked up first, so that all five filters read "adaptive" and not five joined
  // names. An empty set finds no name here or below and gives "".
  const std::string whole = SettingName(kFilters, filters.Bits());
  if (!whole.empty()) return whole;
  std::string listed;
  for (int t = 0; t < kFilterTypeCount; ++t) {
    if (!filters.Contains(static_cast<TFilterType>(t))) continue;
    if (!listed.empty()) listed += ",";
    listed += SettingName(kFilters, Bit(static_cast<TFilterType>(t)));
  }
  return listed;
}

}  // namespace mirelo::cli
