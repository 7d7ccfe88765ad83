/*
 * Checks that the default skin's PNG files have the sizes the form accepts, and pins the size rule
 * and the id ranges with fixed examples. The first test decodes the real pictures under SKIN_DIR
 * and holds them against the tables from PackPictures and FormPictures. The other two tests open
 * no picture; they compare the same tables, and Fits, with literal values.
 */
#include "skin/SkinPictures.h"

#include <gtest/gtest.h>

#include <fstream>
#include <set>

#include "platform/Files.h"
#include "skin/FormLayout.h"
#include "skin/Png.h"

namespace skin {
namespace {

namespace fs = std::filesystem;

RgbaImage Load(const fs::path& file) {
  return DecodePng(platform::ReadWholeFile(file), file.string());
}

// The default skin is drawn for the form: every picture it ships fits the place it goes to.
TEST(SkinPictures, TheDefaultSkinFitsTheForm) {
  const fs::path skin = SKIN_DIR;
  // If pack.txt cannot be opened the loop below runs zero times, and the test still fails because
  // `shipped` stays empty.
  std::ifstream list(skin / "pack.txt");
  std::set<std::string> shipped;
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line[0] == '#') {
      continue;
    }
    // A line is split at its first space: "54 a b.png" gives the id "54" and the file "a b.png",
    // so file names may hold spaces.
    const std::string id = line.substr(0, line.find(' '));
    const auto place = PackPicture(std::stoi(id));
    // This has to be an ASSERT, since `place` is dereferenced a few lines further down.
    ASSERT_TRUE(place) << "pack.txt lists image " << id << ", which the window does not read";
    const auto image = Load(skin / line.substr(line.find(' ') + 1));
    EXPECT_TRUE(Fits(place->size, image.width, image.height))
        << "image " << id << " is " << Extent(image.width, image.height) << ", needs "
        << Describe(place->size);
    shipped.insert(id);
  }
  // The opposite direction of the loop above: that one rejects ids the window does not know, this
  // one finds places for which pack.txt has no line.
  for (const auto& place : PackPictures()) {
    EXPECT_TRUE(shipped.contains(place.key)) << "the default pack lacks image " << place.key;
  }
  for (const auto& place : FormPictures()) {
    // The two bars share their pictures: progress.<part>.png.
    std::string file = place.key + ".png";
    // The part of the key before the dot names the control. For a progress bar only the part from
    // the dot on is kept, so "total_progress.peak" is read from "progress.peak.png".
    if (const auto* control = FindControl(place.key.substr(0, place.key.find('.')));
        control->kind == ControlKind::ProgressBar) {
      file = "progress" + place.key.substr(place.key.find('.')) + ".png";
    }
    const auto image = Load(skin / "form" / file);
    EXPECT_TRUE(Fits(place.size, image.width, image.height))
        << place.key << " is " << Extent(image.width, image.height) << ", needs "
        << Describe(place.size);
  }
}

TEST(SkinPictures, SizesThatFit) {
  const auto start = PackPicture(54)->size;
  const auto peak = FormPicture("total_progress.peak")->size;
  const auto close = FormPicture("CloseBtn.down")->size;
  // 201x2400 is sixty times 40 rows and fits, but 2360 (59 times) and 80 (twice) do not, so being
  // a multiple of 40 is not enough. The peak picture may be smaller than its limit, while the
  // close picture must not be doubled or turned on its side.
  const struct {
    PictureSize size;
    std::uint32_t width, height;
    bool fits;
  } cases[] = {
      {start, 201, 40, true},  {start, 201, 2400, true},  {start, 201, 2360, false},
      {start, 201, 80, false}, {start, 200, 2400, false}, {peak, 9, 23, true},
      {peak, 495, 23, true},   {peak, 1, 1, true},        {peak, 9, 24, false},
      {close, 38, 24, true},   {close, 38, 48, false},    {close, 24, 38, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(Fits(c.size, c.width, c.height), c.fits)
        << Extent(c.width, c.height) << " for " << Describe(c.size);
  }
  EXPECT_FALSE(PackPicture(56));
  EXPECT_FALSE(PackPicture(250));
  EXPECT_FALSE(FormPicture("StartBtn.up"));  // the start button's pictures are in the pack
  // So are the language buttons', read only when they are shown.
  EXPECT_FALSE(FormPicture("engBtn.up"));
  EXPECT_EQ(Describe(PackPicture(67)->size), "19x12");
  EXPECT_TRUE(PackPicture(67)->onlyWithLanguageButtons);
  EXPECT_FALSE(PackPicture(155)->onlyWithLanguageButtons);
  EXPECT_FALSE(PackPicture(68));
  // Adding or dropping a place changes these totals, so the sums have to change together with the
  // tables.
  EXPECT_EQ(PackPictures().size(), 13u + 8);
  EXPECT_EQ(FormPictures().size(), 7u * 4 + 2 * 4);
}

// The ids operators are told about (the documentation and the boxes name them).
TEST(SkinPictures, IdRangesForOperators) {
  // Both ends of a range are included: base 50 covers the six ids 50 to 55, which is why 56 has no
  // picture.
  EXPECT_EQ(PackButtonIds(kLanguageBases[0]), "50 to 55");
  EXPECT_EQ(PackButtonIds(kLanguageBases[1]), "150 to 155");
  EXPECT_EQ(LanguageButtonIds(), "60 to 67");
  EXPECT_EQ(PackPicture(54)->control, "StartBtn");
  EXPECT_EQ(PackPicture(150)->control, "FullCheckBtn");
}

}  // namespace
}  // namespace skin
