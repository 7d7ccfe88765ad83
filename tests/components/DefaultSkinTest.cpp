// The default skin the launcher carries: every picture the window asks for is there, at the
// size of its control, and the start button's strips cut into 60 frames.

#include <gtest/gtest.h>

#include "components/ImgBtn.h"
#include "components/PngPack.h"
#include "support/RecordingDialogs.h"

namespace components {
namespace {

const platform::ResourceBundle& LauncherResources() {
  static const platform::ResourceBundle bundle =
      platform::ResourceBundle::ReadFromFile(LAUNCHER_EXE);
  return bundle;
}

TEST(DefaultSkin, PackHoldsEveryPictureAtItsSize) {
  TPngPack pack;
  pack.Load(LauncherResources(), skin::kPackResourceId);
  const QImage background = pack.GetImage(-1);
  EXPECT_EQ(background.size(), QSize(800, 600));
  EXPECT_TRUE(background.hasAlphaChannel());
  EXPECT_EQ(qAlpha(background.pixel(0, 599)), 0);  // outside the panel: not the window
  for (int base : {0, 100}) {
    for (int id = 50; id <= 52; ++id) {
      EXPECT_EQ(pack.GetImage(base + id).size(), QSize(63, 74)) << base + id;
    }
    EXPECT_EQ(pack.GetImage(base + 53).size(), QSize(201, 40));
    for (int id : {54, 55}) {
      testing_support::RecordingDialogs dialogs;
      TImgBtn start;
      start.dialogs = &dialogs;
      start.SetAutoSize(true);
      start.Show(Picture::FromPng(pack.GetImage(base + 53)));
      start.SetFramesCount(60);
      start.SetUpPict(Picture::FromPng(pack.GetImage(base + id)));
      EXPECT_EQ(start.Frames(TImgBtn::Up).size(), 60u) << base + id;
      EXPECT_TRUE(dialogs.Boxes().empty());
    }
  }
  // The language buttons' four pictures each, for a launcher that shows them.
  for (int id = 60; id <= 67; ++id) {
    EXPECT_EQ(pack.GetImage(id).size(), QSize(19, 12)) << id;
  }
}

TEST(DefaultSkin, FormPicturesFitTheirControls) {
  const struct {
    const char* control;
    QSize size;
  } controls[] = {
      {"CloseBtn", {38, 24}}, {"MinBtn", {38, 24}}, {"WebsiteBtn", {54, 64}},
      {"ForumBtn", {47, 64}}, {"FbBtn", {66, 64}},  {"CpBtn", {59, 64}},
      {"LbBtn", {60, 64}},
  };
  auto picture = [](const std::string& name) {
    const auto bytes = LauncherResources().Find(platform::ResourceType::RcData, "form/" + name);
    QImage image;
    if (bytes) {
      image.loadFromData(bytes->data(), static_cast<int>(bytes->size()), "PNG");
    }
    return image;
  };
  for (const auto& c : controls) {
    for (const char* state : {"up", "over", "down", "disabled"}) {
      const std::string name = std::string(c.control) + "." + state;
      EXPECT_EQ(picture(name).size(), c.size) << name;
    }
  }
  for (const char* bar : {"file_progress", "total_progress"}) {
    for (const char* part : {"background", "bar", "decoration"}) {
      EXPECT_EQ(picture(std::string(bar) + "." + part).size(), QSize(495, 23)) << bar << part;
    }
    EXPECT_FALSE(picture(std::string(bar) + ".peak").isNull());
  }
}

}  // namespace
}  // namespace components
