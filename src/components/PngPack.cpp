/*
 * Restores the skin's image pack from a resource and hands out its pictures by id. Loading first
 * empties both the pack and the map of decoded pictures, so nothing of an earlier pack survives a
 * failed load. Decoding ahead fills that map in parallel, and a single request decodes only what
 * the map lacks. The map has no lock, so calls on one object must not overlap.
 */
#include "components/PngPack.h"

#include <thread>
#include <utility>
#include <vector>

namespace components {

bool TPngPack::Load(const platform::ResourceBundle& resources, std::uint16_t resource) {
  pack_ = {};
  decoded_.clear();
  const auto stored = resources.Find(platform::ResourceType::RcData, resource);
  if (!stored) {
    return false;
  }
  auto restored = skin::RestorePack(*stored);
  if (!restored) {
    return false;
  }
  pack_ = std::move(*restored);
  return true;
}

namespace {

// The picture of this entry, or a null image when it cannot be read.
QImage Decode(const skin::RestoredPack& pack, const skin::PackEntry& entry) {
  const auto png = skin::PngAt(pack.body, entry.offset);
  QImage image;
  if (!png || !image.loadFromData(png->data(), static_cast<int>(png->size()), "PNG")) {
    return {};
  }
  return image;
}

}  // namespace

void TPngPack::DecodeAhead(std::span<const std::int32_t> ids) const {
  std::vector<std::pair<std::int32_t, const skin::PackEntry*>> wanted;
  for (const std::int32_t id : ids) {
    const skin::PackEntry* entry = skin::FindEntry(pack_, id);
    if (entry != nullptr && !decoded_.contains(id)) {
      wanted.emplace_back(id, entry);
    }
  }
  std::vector<QImage> images(wanted.size());
  {
    // The threads join when this block ends, so every image is finished before the loop below
    // reads it. Each writes only its own slot of the vector, which is sized beforehand.
    std::vector<std::jthread> threads;
    for (std::size_t i = 0; i < wanted.size(); ++i) {
      threads.emplace_back([&, i] { images[i] = Decode(pack_, *wanted[i].second); });
    }
  }
  for (std::size_t i = 0; i < wanted.size(); ++i) {
    // A null image stays out of the map, so GetImage decodes it again and throws.
    if (!images[i].isNull()) {
      decoded_.emplace(wanted[i].first, std::move(images[i]));
    }
  }
}

QImage TPngPack::GetImage(std::int32_t id) const {
  if (const auto found = decoded_.find(id); found != decoded_.end()) {
    return found->second;
  }
  const skin::PackEntry* entry = skin::FindEntry(pack_, id);
  if (entry == nullptr) {
    throw std::runtime_error("No such image!");
  }
  QImage image = Decode(pack_, *entry);
  if (image.isNull()) {
    throw std::runtime_error("The picture " + std::to_string(id) +
                             " of the image pack cannot be read");
  }
  decoded_.emplace(id, image);
  return image;
}

}  // namespace components
