#pragma once
// A launcher as skinwright leaves it, for the publishing tool's --self: a real program with a
// resource bundle, holding the settings record and the trusted keys when given.

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/SettingsRecord.h"
#include "engine/formats/TrustedKeys.h"
#include "platform/Files.h"
#include "platform/ResourceBundle.h"

// `trustedKeys`: the bytes of the "trusted-keys" resource (EncodeTrustedKeys, or damaged ones).
inline std::string LauncherImage(const std::optional<engine::SettingsRecord>& settings,
                                 const std::optional<std::vector<std::uint8_t>>& trustedKeys = {}) {
  auto bytes = platform::ReadWholeFile("/bin/true");
  platform::ResourceBundle bundle;
  bundle.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, "icon"), {1, 2, 3});
  if (settings) {
    bundle.Put(
        platform::ResourceKey::Id(platform::ResourceType::RcData, engine::kSettingsResourceId),
        engine::EncodeSettingsRecord(*settings));
  }
  if (trustedKeys) {
    bundle.Put(platform::ResourceKey::Named(platform::ResourceType::RcData,
                                            std::string(engine::kTrustedKeysResource)),
               *trustedKeys);
  }
  const auto tail = bundle.Serialize();
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return std::string(bytes.begin(), bytes.end());
}

inline engine::SettingsRecord LauncherSettings(std::u16string baseUrl, std::u16string gamePath) {
  engine::SettingsRecord record;
  record.baseUrl = std::move(baseUrl);
  record.gamePath = std::move(gamePath);
  return record;
}
