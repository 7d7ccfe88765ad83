// The trusted keys as the launcher reads them from its resources.

#include "engine/formats/TrustedKeys.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

PublicKey Key(std::uint8_t fill) {
  PublicKey key;
  key.fill(fill);
  return key;
}

TEST(TrustedKeys, TheResourceHoldsOneTo64RawKeys) {
  const std::vector<PublicKey> two = {Key(1), Key(2)};
  const std::vector<PublicKey> most(kMaxTrustedKeys, Key(3));
  const auto encoded = EncodeTrustedKeys(two);
  ASSERT_EQ(encoded.size(), 64u);

  const struct {
    const char* what;
    std::optional<std::vector<std::uint8_t>> stored;  // nothing: no resource
    std::optional<std::vector<PublicKey>> keys;       // nothing: an error
  } cases[] = {
      {"no resource", std::nullopt, std::vector<PublicKey>{}},
      {"two keys", encoded, two},
      {"64 keys", EncodeTrustedKeys(most), most},
      {"empty", std::vector<std::uint8_t>{}, std::nullopt},
      {"a key cut short", std::vector<std::uint8_t>(encoded.begin(), encoded.end() - 1),
       std::nullopt},
      {"a byte too many", std::vector<std::uint8_t>(33, 7), std::nullopt},
      {"65 keys", std::vector<std::uint8_t>((kMaxTrustedKeys + 1) * 32, 4), std::nullopt},
  };
  for (const auto& c : cases) {
    platform::ResourceBundle resources;
    if (c.stored) {
      resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData,
                                                 std::string(kTrustedKeysResource)),
                    *c.stored);
    }
    const auto keys = ReadTrustedKeys(resources);
    ASSERT_EQ(keys.HasValue(), c.keys.has_value()) << c.what;
    if (keys) {
      EXPECT_EQ(keys.Value(), *c.keys) << c.what;
    } else {
      EXPECT_NE(
          keys.Error().find("the resource \"trusted-keys\" is " + std::to_string(c.stored->size()) +
                            " bytes long; it holds 1 to 64 keys of 32 bytes"),
          std::string::npos)
          << keys.Error();
    }
  }
}

// A damaged entry reads as missing for every other resource; here that would mean "trust no key"
// and accept unsigned lists, so the keys must fail closed instead.
TEST(TrustedKeys, DamagedKeysAreAnErrorNotNoKeys) {
  platform::ResourceBundle resources;
  resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData,
                                             std::string(kTrustedKeysResource)),
                EncodeTrustedKeys(std::vector<PublicKey>{Key(5)}));
  std::vector<std::uint8_t> bytes = resources.Serialize();
  bytes[0] ^= 0x01;  // the first byte of the data area: the key's
  const auto damaged = platform::ResourceBundle::ParseAtEnd(bytes);
  ASSERT_TRUE(damaged.has_value());

  const auto keys = ReadTrustedKeys(*damaged);
  ASSERT_FALSE(keys.HasValue());
  EXPECT_NE(keys.Error().find("damaged"), std::string::npos) << keys.Error();

  platform::ResourceBundle repaired = *damaged;  // skinwright writing the keys again
  repaired.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, "TRUSTED-KEYS"),
               EncodeTrustedKeys(std::vector<PublicKey>{Key(6)}));
  EXPECT_TRUE(ReadTrustedKeys(repaired).HasValue());
}

}  // namespace
}  // namespace engine
