/*
 * Looks up numbered texts in a resource bundle and converts them from UTF-8 to UTF-16; the table
 * keeps only a pointer, so the bundle must outlive it.
 */
#include "engine/formats/StringTable.h"

#include <string_view>

#include "engine/formats/Text.h"
#include "platform/ExecutableResources.h"

namespace engine {

StringTable::StringTable() : resources_(&platform::ExecutableResources()) {}

StringTable::StringTable(const platform::ResourceBundle& resources) : resources_(&resources) {}

std::u16string StringTable::Get(std::uint16_t id) const {
  const auto bytes = resources_->Find(platform::ResourceType::String, id);
  if (!bytes) {
    return {};
  }
  return Utf8ToUtf16(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
}

}  // namespace engine
