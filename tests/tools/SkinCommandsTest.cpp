// skinwright's skin commands as an operator runs them.

#include <gtest/gtest.h>

#include "skin/PackFormat.h"
#include "skin/Png.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

ProcessResult Skinwright(std::vector<std::string> args) {
  args.insert(args.begin(), SKINWRIGHT_EXE);
  return RunProcess(args);
}

void WritePng(const fs::path& file, std::uint32_t width, std::uint32_t height, std::uint8_t shade,
              std::uint8_t alpha = 255) {
  skin::RgbaImage image{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    image.pixels.insert(image.pixels.end(),
                        {shade, static_cast<std::uint8_t>(shade + i), 7, alpha});
  }
  const auto png = skin::EncodePng(image);
  WriteFile(file, std::string(png.begin(), png.end()));
}

class SkinCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::copy_file("/bin/true", exe);
    WritePng(dir / "bg.png", 8, 6, 10);
    WritePng(dir / "up.png", 4, 2, 20);
    WritePng(dir / "over.png", 4, 2, 30);
  }
  testing_support::TempDir dir;
  fs::path exe = dir / "launcher";
};

TEST_F(SkinCommandsTest, PackBuildSetListAndExtract) {
  ASSERT_EQ(Skinwright({"pack", "build", dir / "skin.pack", "-1=" + (dir / "bg.png").string(),
                        "54=" + (dir / "up.png").string(), "55=" + (dir / "over.png").string()})
                .exitCode,
            0);
  const auto listed = Skinwright({"pack", "list", dir / "skin.pack"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n')), "id\toffset\tsize");
  EXPECT_NE(listed.out.find("\n-1\t0\t" + std::to_string(fs::file_size(dir / "bg.png"))),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\n55\t"), std::string::npos);

  ASSERT_EQ(Skinwright({"pack", "set", exe, "-1=" + (dir / "bg.png").string(),
                        "54=" + (dir / "up.png").string()})
                .exitCode,
            0);
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
  ASSERT_EQ(Skinwright({"pack", "extract", exe, "54", dir / "back.png"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "back.png"), ReadFile(dir / "up.png"));
  const auto missing = Skinwright({"pack", "extract", exe, "99", dir / "x.png"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no image 99"), std::string::npos);
}

TEST_F(SkinCommandsTest, BadInputIsRefusedClearly) {
  WriteFile(dir / "notes.txt", "not a picture");
  WritePng(dir / "tall.png", 4, 3, 40);
  WriteFile(dir / "font.otf", "not a font either");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", "build", dir / "a.pack", "1=" + (dir / "notes.txt").string()}, "is not a PNG"},
      {{"pack", "build", dir / "a.pack", "one=" + (dir / "up.png").string()}, "is not an image id"},
      {{"pack", "build", dir / "a.pack", (dir / "up.png").string()}, "should read KEY=FILE.png"},
      {{"pack", "list", dir / "notes.txt"}, "image pack of"},
      {{"pack", "list", exe}, "has no image pack"},
      {{"strip", dir / "s.png", dir / "up.png", dir / "tall.png"}, "all frames must have one size"},
      {{"strip", dir / "s.png", dir / "notes.txt"}, "is not a PNG"},
      {{"form", "set", exe, "Nothing.up=" + (dir / "up.png").string()},
       "is not a picture of the form"},
      {{"font", "set", exe, dir / "font.otf", "--face", "X"}, "is not a TrueType or OpenType"},
  };
  for (const auto& c : cases) {
    const auto result = Skinwright(c.args);
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_FALSE(fs::exists(dir / "a.pack"));
  EXPECT_FALSE(fs::exists(dir / "s.png"));
  EXPECT_EQ(ReadFile(exe), ReadFile("/bin/true"));
}

TEST_F(SkinCommandsTest, StripStacksFramesAsTheButtonReadsThem) {
  WritePng(dir / "f1.png", 4, 2, 90);
  ASSERT_EQ(Skinwright({"strip", dir / "strip.png", dir / "up.png", dir / "f1.png"}).exitCode, 0);
  const std::string bytes = ReadFile(dir / "strip.png");
  const auto strip = skin::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "strip");
  EXPECT_EQ(strip.width, 4u);
  EXPECT_EQ(strip.height, 4u);
  EXPECT_EQ(strip.pixels[0], 20);        // frame 0 as it is
  EXPECT_EQ(strip.pixels[32], 20 ^ 90);  // frame 1 XOR frame 0
  WritePng(dir / "clear.png", 4, 2, 90, 0);
  const auto alpha = Skinwright({"strip", dir / "s.png", dir / "up.png", dir / "clear.png"});
  EXPECT_EQ(alpha.exitCode, 1);
  EXPECT_NE(alpha.err.find("transparency of frame 0"), std::string::npos);
}

TEST_F(SkinCommandsTest, FontAndFormPictures) {
  ASSERT_EQ(Skinwright({"strings", "set", exe, STRINGS_FILE}).exitCode, 0);
  WriteFile(dir / "Serif.otf", std::string("OTTO") + std::string(60, '\0'));
  ASSERT_EQ(Skinwright({"font", "set", exe, dir / "Serif.otf", "--face", "My Serif"}).exitCode, 0);
  const auto strings = Skinwright({"strings", "show", exe}).out;
  EXPECT_NE(strings.find("0 \"Serif|My Serif\"\n"), std::string::npos) << strings;
  EXPECT_NE(strings.find("100 \"Serif|My Serif\"\n"), std::string::npos);
  EXPECT_NE(Skinwright({"resource", "list", exe}).out.find("rcdata \"Serif\""), std::string::npos);

  ASSERT_EQ(Skinwright({"form", "set", exe, "CloseBtn.up=" + (dir / "up.png").string(),
                        "file_progress.bar=" + (dir / "bg.png").string()})
                .exitCode,
            0);
  const auto form = Skinwright({"form", "list", exe}).out;
  EXPECT_NE(form.find("CloseBtn.up\t4x2\n"), std::string::npos) << form;
  EXPECT_NE(form.find("file_progress.bar\t8x6\n"), std::string::npos);
  EXPECT_NE(form.find("CloseBtn.over\t(missing)\n"), std::string::npos);
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
}

}  // namespace
