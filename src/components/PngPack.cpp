#include "components/PngPack.h"

#include <cstdlib>

#include "platform/ExecutableResources.h"

namespace components {

void TPngPack::Load(std::optional<std::uint16_t> resource) {
  if (resource) {
    Load(platform::ExecutableResources(), *resource);
  }
}

void TPngPack::Load(const platform::ResourceBundle& resources, std::uint16_t resource) {
  pack_ = {};
  decoded_.clear();
  const auto stored = resources.Find(platform::ResourceType::RcData, resource);
  if (!stored) {
    std::_Exit(1);
  }
  auto restored = skin::RestorePack(*stored);
  if (!restored) {
    std::_Exit(1);
  }
  pack_ = std::move(*restored);
}

QImage TPngPack::GetImage(std::int32_t id) const {
  if (const auto found = decoded_.find(id); found != decoded_.end()) {
    return found->second;
  }
  const skin::PackEntry* entry = skin::FindEntry(pack_, id);
  if (entry == nullptr) {
    throw std::runtime_error("No such image!");
  }
  const auto png = skin::PngAt(pack_.body, entry->offset);
  QImage image;
  if (!png || !image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG")) {
    throw std::runtime_error("The picture " + std::to_string(id) +
                             " of the image pack cannot be read");
  }
  decoded_.emplace(id, image);
  return image;
}

}  // namespace components
