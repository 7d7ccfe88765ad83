#pragma once
// The image pack of the skin: restored and verified once, then asked for single pictures by id.

#include <QImage>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <stdexcept>

#include "platform/ResourceBundle.h"
#include "skin/PackFormat.h"

namespace components {

class TPngPack {
 public:
  // Rebuilds the pack from the raw-data resource of this id. A missing, damaged or malformed pack
  // leaves the pack empty and says false: the launcher cannot start without one.
  bool Load(const platform::ResourceBundle& resources, std::uint16_t resource);

  // Decodes the picture of the first index entry with this id, once: later calls share the
  // decoded picture. Throws std::runtime_error "No such image!" for an id no entry carries, and
  // the reader's error for a damaged picture.
  QImage GetImage(std::int32_t id) const;

  // Decodes these pictures at once, on a thread each, so that the GetImage calls that follow
  // find them decoded. Ids the pack lacks, and pictures that cannot be read, are left to GetImage
  // to report.
  void DecodeAhead(std::span<const std::int32_t> ids) const;

  bool Loaded() const { return !pack_.body.empty(); }
  const skin::RestoredPack& Contents() const { return pack_; }

 private:
  skin::RestoredPack pack_;
  mutable std::map<std::int32_t, QImage> decoded_;
};

}  // namespace components
