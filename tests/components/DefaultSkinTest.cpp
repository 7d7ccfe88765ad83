// The default skin the launcher carries: every picture the window asks for is there, at the
// size of its control, and the start button's strips cut into its frames.

#include <gtest/gtest.h>

#include "components/ImgBtn.h"
#include "components/PngPack.h"
#include "skin/FormLayout.h"
#include "skin/SkinPictures.h"
#include "support/RecordingDialogs.h"

namespace components {
namespace {

const platform::ResourceBundle& LauncherResources() {
  static const platform::ResourceBundle bundle =
      platform::ResourceBundle::ReadFromFile(LAUNCHER_EXE);
  return bundle;
}

// Every picture of the pack fits its control, the language buttons' too for a launcher that shows
// them.
TEST(DefaultSkin, PackHoldsEveryPictureAtItsSize) {
  TPngPack pack;
  pack.Load(LauncherResources(), skin::kPackResourceId);
  const QImage background = pack.GetImage(skin::kBackgroundId);
  EXPECT_TRUE(background.hasAlphaChannel());
  EXPECT_EQ(qAlpha(background.pixel(0, background.height() - 1)), 0);  // outside the panel
  for (const skin::SkinPicture& place : skin::PackPictures()) {
    const QImage image = pack.GetImage(std::stoi(place.key));
    EXPECT_TRUE(skin::Fits(place.size, static_cast<std::uint32_t>(image.width()),
                           static_cast<std::uint32_t>(image.height())))
        << place.key << " is " << image.width() << "x" << image.height();
  }
  // An animated button's pictures at rest and under the pointer are strips that its button cuts
  // into its frames.
  for (const std::int32_t base : skin::kLanguageBases) {
    for (const skin::PackButtonPicture& picture : skin::kPackButtonPictures) {
      const skin::FormControl& control = *skin::FindControl(picture.control);
      if (control.framesCount == 1 || picture.state == skin::PackButtonState::Disabled) {
        continue;
      }
      const std::int32_t id = base + picture.offset;
      testing_support::RecordingDialogs dialogs;
      TImgBtn button;
      button.dialogs = &dialogs;
      button.resize(control.width, control.height);
      button.SetFramesCount(control.framesCount);
      button.SetUpPict(Picture::FromPng(pack.GetImage(id)));
      EXPECT_EQ(button.Frames(TImgBtn::Up).size(), control.framesCount) << id;
      EXPECT_TRUE(dialogs.Boxes().empty()) << id;
    }
  }
}

TEST(DefaultSkin, FormPicturesFitTheirControls) {
  for (const skin::SkinPicture& place : skin::FormPictures()) {
    QImage image;
    if (const auto bytes = LauncherResources().Find(
            platform::ResourceType::RcData, std::string(skin::kFormPicturePrefix) + place.key)) {
      image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
    }
    EXPECT_FALSE(image.isNull()) << place.key;
    EXPECT_TRUE(skin::Fits(place.size, static_cast<std::uint32_t>(image.width()),
                           static_cast<std::uint32_t>(image.height())))
        << place.key << " is " << image.width() << "x" << image.height();
  }
}

}  // namespace
}  // namespace components
