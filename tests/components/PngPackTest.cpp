/*
 * Encodes small pictures as PNG, builds a pack from them in memory and reads it back through
 * TPngPack. PngOf output goes into skin::BuildPack, whose bytes sit in a resource bundle under an
 * id, and Load must be given that same id. One test compares the pictures GetImage returns, the
 * other checks that an absent or altered pack leaves nothing loaded.
 */
#include "components/PngPack.h"

#include <gtest/gtest.h>

#include <QBuffer>

#include "skin/PackFormat.h"

namespace components {
namespace {

std::vector<std::uint8_t> PngOf(const QImage& image) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  buffer.open(QIODevice::WriteOnly);
  image.save(&buffer, "PNG");
  return std::vector<std::uint8_t>(bytes.begin(), bytes.end());
}

QImage Filled(int width, int height, QRgb colour) {
  QImage image(width, height, QImage::Format_ARGB32);
  image.fill(colour);
  return image;
}

platform::ResourceBundle BundleWithPack(const std::vector<skin::PackImage>& images) {
  platform::ResourceBundle bundle;
  bundle.Put(platform::ResourceKey::Id(platform::ResourceType::RcData, skin::kPackResourceId),
             skin::BuildPack(images));
  return bundle;
}

TEST(PngPack, GivesEveryPictureBackById) {
  const QImage background = Filled(80, 60, 0x80102030);
  const QImage start = Filled(20, 4, 0xFFFF8000);
  const auto bundle = BundleWithPack({{-1, PngOf(background)},
                                      {54, PngOf(Filled(20, 4, 0xFF000000))},
                                      {54, PngOf(start)},  // the later record wins
                                      {150, PngOf(Filled(6, 7, 0xFF00FF00))}});
  TPngPack pack;
  EXPECT_THROW(pack.GetImage(-1), std::runtime_error);  // nothing loaded yet
  pack.Load(bundle, skin::kPackResourceId);
  // QImage equality also compares the pixel format, and a PNG reader may pick another one, so both
  // sides are brought to ARGB32.
  EXPECT_EQ(pack.GetImage(-1).convertToFormat(QImage::Format_ARGB32), background);
  EXPECT_EQ(pack.GetImage(54).convertToFormat(QImage::Format_ARGB32), start);
  EXPECT_EQ(pack.GetImage(150).size(), QSize(6, 7));
  try {
    pack.GetImage(55);
    FAIL() << "no error";
  } catch (const std::runtime_error& error) {
    EXPECT_STREQ(error.what(), "No such image!");
  }
  // A second load rebuilds the same index rather than adding to it.
  pack.Load(bundle, skin::kPackResourceId);
  // The four records include id 54 twice: both stay in the index, and a load that appended would
  // give 8.
  EXPECT_EQ(pack.Contents().index.size(), 4u);
  EXPECT_EQ(pack.GetImage(54).convertToFormat(QImage::Format_ARGB32), start);
}

TEST(PngPack, AMissingOrDamagedPackIsNoPack) {
  const auto good = skin::BuildPack({{-1, PngOf(Filled(8, 8, 0xFF112233))}});
  TPngPack missing;
  EXPECT_FALSE(missing.Load(platform::ResourceBundle(), skin::kPackResourceId));
  EXPECT_FALSE(missing.Loaded());
  for (std::size_t at : {std::size_t{0}, good.size() / 2, good.size() - 1}) {
    auto damaged = good;
    // XOR with a non-zero mask changes the byte whatever it held, so each round really differs
    // from the good pack.
    damaged[at] ^= 0x40;
    platform::ResourceBundle bundle;
    bundle.Put(platform::ResourceKey::Id(platform::ResourceType::RcData, 1), damaged);
    TPngPack pack;
    EXPECT_FALSE(pack.Load(bundle, 1)) << at;
    EXPECT_FALSE(pack.Loaded()) << at;
  }
}

}  // namespace
}  // namespace components
