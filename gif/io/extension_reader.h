// Finding the class that reads an extension block: the registry of
// extension labels and the registry of application identifiers. Both are
// filled on first use with the classes of this codec; more may be
// registered at start-up, before any thread reads a file.
#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "gif/model/gif_extensions.h"

namespace mirelo {

class TExtensionList {
 public:
  void Register(uint8_t label, const TGIFExtensionClass& cls);
  // The latest registration of the label wins; null when none.
  const TGIFExtensionClass* ClassForLabel(uint8_t label) const;

 private:
  struct Entry {
    uint8_t label;
    const TGIFExtensionClass* cls;
  };
  std::vector<Entry> entries_;
};

class TAppExtensionList {
 public:
  using Identity = std::array<uint8_t, TApplicationIdentity::kSize>;

  void Register(const Identity& identity, const TGIFExtensionClass& cls);
  // Exact, case-sensitive match of all 11 bytes; the latest registration
  // wins; null when none.
  const TGIFExtensionClass* ClassForIdentity(const Identity& identity) const;

 private:
  struct Entry {
    Identity identity;
    const TGIFExtensionClass* cls;
  };
  std::vector<Entry> entries_;
};

TExtensionList& ExtensionRegistry();
TAppExtensionList& AppExtensionRegistry();

}  // namespace mirelo
