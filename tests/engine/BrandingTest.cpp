/*
 * Checks the order in which ProductName picks a name: the stored resource if it yields usable
 * text, then the shortcut, then a built-in default. Each table row fills a fresh bundle, so no row
 * sees another's resource.
 */
#include "engine/formats/Branding.h"

#include <gtest/gtest.h>

namespace engine {
namespace {

TEST(Branding, ProductNameFallsBackFromTheResourceToTheShortcutToTheDefault) {
  const struct {
    const char* what;
    std::optional<std::string> stored;
    std::u16string shortcut;
    std::u16string name;
  } cases[] = {
      {"stored", "Ember Vale", u"Shortcut", u"Ember Vale"},
      {"stored with blanks and controls", "  Ember\x01 Vale\n ", u"", u"Ember Vale"},
      {"stored but blank", "   ", u"Shortcut", u"Shortcut"},
      {"stored but not UTF-8", "Ember \xff", u"Shortcut", u"Shortcut"},
      {"nothing stored", std::nullopt, u"Shortcut", u"Shortcut"},
      {"nothing at all", std::nullopt, u"", u"Orvane Quillmoor"},
      {"too long", std::string(100, 'n'), u"", std::u16string(kMaxProductNameUnits, u'n')},
  };
  for (const auto& c : cases) {
    platform::ResourceBundle resources;
    // An empty optional leaves the resource out altogether, which is a different case from one
    // stored with only blanks; both end at the shortcut.
    if (c.stored) {
      resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData,
                                                 std::string(kProductResource)),
                    std::vector<std::uint8_t>(c.stored->begin(), c.stored->end()));
    }
    EXPECT_EQ(ProductName(resources, c.shortcut), c.name) << c.what;
  }
}

}  // namespace
}  // namespace engine
