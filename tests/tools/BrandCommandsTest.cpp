// skinwright's branding commands: the product name and the icon, read back as the launcher
// reads them.

#include <gtest/gtest.h>

#include "engine/formats/Branding.h"
#include "platform/ResourceBundle.h"
#include "skin/Png.h"
#include "support/RunProcess.h"
#include "support/TempDir.h"
#include "tools/SkinwrightProcess.h"

namespace {

namespace fs = std::filesystem;
using testing_support::ProcessResult;
using testing_support::ReadFile;
using testing_support::RunProcess;
using testing_support::WriteFile;

// Gives each test its own launcher in its own temporary folder, so a test may change the file
// freely.
class BrandCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_EQ(MakeLauncher(exe), ""); }
  // Reads the file anew at each call, so it shows what the last command really stored. The empty
  // second argument offers no other name to fall back on.
  std::u16string ShownName() const {
    return engine::ProductName(platform::ResourceBundle::ReadFromFile(exe), u"");
  }
  // Writes a real PNG of the given size, every channel byte being 90, and returns its path. The
  // pixel buffer takes four bytes a pixel: 32x32 needs 4,096.
  fs::path Png(const std::string& name, std::uint32_t width, std::uint32_t height) const {
    const auto bytes = skin::EncodePng(
        {width, height, std::vector<std::uint8_t>(std::size_t{width} * height * 4, 90)});
    WriteFile(dir / name, std::string(bytes.begin(), bytes.end()));
    return dir / name;
  }
  // Must stay declared before `exe`, whose initialiser uses it.
  testing_support::TempDir dir;
  fs::path exe = dir / "launcher";
};

TEST_F(BrandCommandsTest, TheProductNameIsStoredAsTheLauncherReadsIt) {
  EXPECT_EQ(ShownName(), engine::kDefaultProductName);
  // The spaces around the name are there to be trimmed, while those inside it must survive.
  ASSERT_EQ(Skinwright({"brand", "set", exe, "--name", "  Ilha de Jade 翡翠  "}).exitCode, 0);
  EXPECT_EQ(ShownName(), u"Ilha de Jade 翡翠");
  const auto bundle = platform::ResourceBundle::ReadFromFile(exe);
  const auto stored = bundle.Find(platform::ResourceType::RcData, engine::kProductResource);
  ASSERT_TRUE(stored);
  // Compares the raw resource bytes: the name is stored as plain UTF-8, already trimmed, with
  // nothing before or after it.
  EXPECT_EQ(std::string(stored->begin(), stored->end()), "Ilha de Jade 翡翠");

  // Stores a shortcut name that differs from the product name, so the output below proves that the
  // product name wins while it exists, and that "Jade" takes over once it is removed.
  ASSERT_EQ(Skinwright({"settings", "set", exe, "--base-url", "http://h/", "--game-path", "g",
                        "--shortcut", "Jade"})
                .exitCode,
            0);
  const auto shown = Skinwright({"brand", "show", exe});
  ASSERT_EQ(shown.exitCode, 0) << shown.err;
  EXPECT_EQ(shown.out.substr(0, shown.out.find('\n')), "name: Ilha de Jade 翡翠");
  EXPECT_NE(shown.out.find("\nshown as: Ilha de Jade 翡翠 ("), std::string::npos) << shown.out;
  EXPECT_NE(shown.out.find("\nicon: (none)\n"), std::string::npos) << shown.out;
  // Without a stored name the launcher shows the shortcut name, and brand show says so.
  ASSERT_EQ(Skinwright({"resource", "remove", exe, "rcdata", "product"}).exitCode, 0);
  EXPECT_NE(Skinwright({"brand", "show", exe}).out.find("name: (none)\nshown as: Jade ("),
            std::string::npos);
}

TEST_F(BrandCommandsTest, NamesTheLauncherWouldNotShowAsGivenAreRefused) {
  const std::string before = ReadFile(exe);
  // Each message is a fragment that must appear in the error output. A name of spaces alone gets
  // the command that removes a stored name, and "\xC3" opens a two-byte UTF-8 sequence that never
  // gets its second byte.
  const struct {
    std::string name;
    std::string message;
  } cases[] = {
      {"", "the product name is empty"},
      {"   ", "skinwright resource remove " + exe.string() + " rcdata product"},
      {"Jade\tIsland", "holds a control character"},
      {"Jade\nIsland", "holds a control character"},
      {std::string(65, 'J'), "is 65 characters long; the launcher shows at most 64"},
      {"Jade \xC3", "not valid UTF-8"},
  };
  for (const auto& c : cases) {
    const auto result = Skinwright({"brand", "set", exe, "--name", c.name});
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // Checked after all the refusals together: none of them may have altered a single byte of the
  // launcher.
  EXPECT_EQ(ReadFile(exe), before);
  // The longest name allowed, one character below the refused 65, pins the limit from both sides.
  EXPECT_EQ(Skinwright({"brand", "set", exe, "--name", std::string(64, 'J')}).exitCode, 0);
}

TEST_F(BrandCommandsTest, IconMustBeASquarePng) {
  const std::string before = ReadFile(exe);
  WriteFile(dir / "icon.txt", "not a picture");
  // One case for each way to fail: content that is no PNG, a PNG that is not square, and a file
  // that does not exist, where the message need only name the file.
  const struct {
    fs::path file;
    std::string message;
  } refused[] = {
      {dir / "icon.txt", "is not a PNG"},
      {Png("wide.png", 300, 200), "is 300x200; an icon must be square (256x256 is best)"},
      {dir / "missing.png", "missing.png"},
  };
  for (const auto& c : refused) {
    const auto result = Skinwright({"icon", "set", exe, c.file});
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  EXPECT_EQ(ReadFile(exe), before);

  // A small square icon is accepted with a warning, so the exit code stays 0 and the advice goes
  // to the error output.
  const auto small = Skinwright({"icon", "set", exe, Png("small.png", 32, 32)});
  EXPECT_EQ(small.exitCode, 0);
  EXPECT_NE(small.err.find("warning: the icon is 32x32; desktops that show it larger blur it: "
                           "256x256 is best"),
            std::string::npos)
      << small.err;
  const auto best = Skinwright({"icon", "set", exe, Png("best.png", 256, 256)});
  EXPECT_EQ(best.exitCode, 0);
  // At the recommended size there must be no warning at all. This icon also replaces the small one
  // stored just before.
  EXPECT_EQ(best.err, "");
  const auto bundle = platform::ResourceBundle::ReadFromFile(exe);
  const auto stored = bundle.Find(platform::ResourceType::RcData, "icon");
  ASSERT_TRUE(stored);
  // The PNG is stored byte for byte, not decoded and encoded again.
  EXPECT_EQ(std::string(stored->begin(), stored->end()), ReadFile(dir / "best.png"));
  EXPECT_NE(Skinwright({"brand", "show", exe}).out.find("\nicon: 256x256\n"), std::string::npos);
  // The launcher must still run as a program after its resources were rewritten.
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
}

}  // namespace
