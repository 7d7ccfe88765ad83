#pragma once
// The string table: numbered texts carried as string resources (UTF-8 in the bundle).

#include <cstdint>
#include <string>

#include "platform/ResourceBundle.h"

namespace engine {

class StringTable {
 public:
  // The running executable's string table.
  StringTable();
  explicit StringTable(const platform::ResourceBundle& resources);

  // The text of a string id; a missing id reads as the empty text.
  std::u16string Get(std::uint16_t id) const;

 private:
  const platform::ResourceBundle* resources_;
};

}  // namespace engine
