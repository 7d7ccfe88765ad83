// skinwright's skin commands as an operator runs them.

#include <gtest/gtest.h>

#include <fstream>
#include <tuple>

#include "skin/PackFormat.h"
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

// Pixel i gets red = shade, green = shade + i, blue 7 and the given alpha, so shade 20 makes pixel
// 3 (20, 23, 7, 255). Blue stays at 7, which keeps these pictures free of white, and a different
// shade gives different pixels, so a test can tell two pictures of one size apart.
std::vector<std::uint8_t> Png(std::uint32_t width, std::uint32_t height, std::uint8_t shade,
                              std::uint8_t alpha = 255) {
  skin::RgbaImage image{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    // The cast keeps the low eight bits, so green wraps around in larger pictures: with shade 10,
    // pixel 245 has green 255 and pixel 246 has green 0.
    image.pixels.insert(image.pixels.end(),
                        {shade, static_cast<std::uint8_t>(shade + i), 7, alpha});
  }
  return skin::EncodePng(image);
}

void WritePng(const fs::path& file, std::uint32_t width, std::uint32_t height, std::uint8_t shade,
              std::uint8_t alpha = 255) {
  const auto png = Png(width, height, shade, alpha);
  // WriteFile is handed a std::string as a plain byte container; building it from the iterator
  // pair keeps the zero bytes that a PNG contains.
  WriteFile(file, std::string(png.begin(), png.end()));
}

// Returns the line that begins with start, without its newline, or an empty string when there is
// none. The search includes the newline before it, so "7\t" does not match inside "67\t", and the
// very first line of the text, the header in the listings, can't be found this way. Callers put
// the tab after the id so that "5" would not match "50".
std::string Line(const std::string& text, const std::string& start) {
  const auto at = text.find("\n" + start);
  // In "id\n50\tx\n" with start "50\t", at is 2 and the next newline is at 7, so 7 - 2 - 1 = 4
  // characters are taken from position 3: "50\tx". When no newline follows, the count becomes huge
  // and substr stops at the end of the text.
  return at == std::string::npos ? std::string()
                                 : text.substr(at + 1, text.find('\n', at + 1) - at - 1);
}

// The default skin's image pack as "ID=FILE" arguments, as the build embeds it.
std::vector<std::string> DefaultPack() {
  std::vector<std::string> arguments;
  std::ifstream list(fs::path(SKIN_DIR) / "pack.txt");
  for (std::string line; std::getline(list, line);) {
    // Blank lines and lines starting with # carry no picture and are skipped.
    if (!line.empty() && line[0] != '#') {
      // The split is at the first blank, so a file name may contain further blanks. A line "60
      // tag.png" becomes "60=" followed by the path of tag.png inside SKIN_DIR.
      const auto space = line.find(' ');
      arguments.push_back(line.substr(0, space) + "=" +
                          (fs::path(SKIN_DIR) / line.substr(space + 1)).string());
    }
  }
  return arguments;
}

// A picture of this size in one colour, with one pixel of another.
void WriteSpottedPng(const fs::path& file, std::uint32_t width, std::uint32_t height,
                     std::array<std::uint8_t, 4> spot) {
  skin::RgbaImage image{width, height, {}};
  for (std::uint32_t i = 0; i < width * height; ++i) {
    // The base colour is opaque and far from white, so whatever a test finds out about white can
    // come from the spot alone.
    image.pixels.insert(image.pixels.end(), {40, 50, 60, 255});
  }
  // The spot goes to column 2 of row 3, which is where the warnings expected below report it
  // ("2,3"). For a width of 63 that is pixel 63 * 3 + 2 = 191, byte 764. The picture must be at
  // least 3 wide and 4 high, or the copy would run past the pixels.
  std::copy(spot.begin(), spot.end(), image.pixels.begin() + (width * 3 + 2) * 4);
  const auto png = skin::EncodePng(image);
  WriteFile(file, std::string(png.begin(), png.end()));
}

// A launcher as the build leaves it: an executable with a resource bundle.
class SkinCommandsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // MakeLauncher returns an empty string on success and skinwright's error text otherwise, so
    // comparing with "" prints the reason. A fatal failure here keeps the test body from running
    // on a half-made launcher.
    ASSERT_EQ(MakeLauncher(exe), "");
    // These three have sizes the window accepts: 800x600 for the background and 201x40 for a start
    // button. Their shades differ, so comparing an extracted file with its source also shows that
    // the right image came back.
    WritePng(dir / "bg.png", 800, 600, 10);
    WritePng(dir / "up.png", 201, 40, 20);
    WritePng(dir / "over.png", 201, 40, 30);
  }
  // Builds the KEY=FILE argument that the pack and form commands take, with the full path, since
  // the tool runs as a separate process.
  std::string Arg(const std::string& key, const std::string& file) const {
    return key + "=" + (dir / file).string();
  }
  // Must stay declared before exe, whose initialiser uses it: members are initialised in the order
  // of their declaration.
  testing_support::TempDir dir;
  fs::path exe = dir / "launcher";
};

TEST_F(SkinCommandsTest, PackBuildSetListAndExtract) {
  ASSERT_EQ(Skinwright({"pack", "build", dir / "skin.pack", Arg("-1", "bg.png"),
                        Arg("54", "up.png"), Arg("55", "over.png")})
                .exitCode,
            0);
  const auto listed = Skinwright({"pack", "list", dir / "skin.pack"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  EXPECT_EQ(listed.out.substr(0, listed.out.find('\n')),
            "id\toffset\tbytes\tpixels\tneeds\tpicture");
  // The row ties the columns to known values: the first image starts at offset 0, and its byte
  // count equals the size of bg.png, so the PNG is stored as it was given and not encoded again.
  // The two sizes are the picture's own and the one the window needs.
  EXPECT_NE(listed.out.find("\n-1\t0\t" + std::to_string(fs::file_size(dir / "bg.png")) +
                            "\t800x600\t800x600\tthe window's background\n"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(listed.out.find("\n55\t"), std::string::npos);

  ASSERT_EQ(Skinwright({"pack", "set", exe, Arg("-1", "bg.png"), Arg("54", "up.png")}).exitCode, 0);
  // The launcher is a copy of /bin/true, so exit code 0 shows that the program still starts and
  // runs after the pack was written into it.
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
  ASSERT_EQ(Skinwright({"pack", "extract", exe, "54", dir / "back.png"}).exitCode, 0);
  EXPECT_EQ(ReadFile(dir / "back.png"), ReadFile(dir / "up.png"));
  // The pack just written holds -1 and 54, so asking for 99 must fail with exit code 1 and name
  // the id.
  const auto missing = Skinwright({"pack", "extract", exe, "99", dir / "x.png"});
  EXPECT_EQ(missing.exitCode, 1);
  EXPECT_NE(missing.err.find("no image 99"), std::string::npos);
}

TEST_F(SkinCommandsTest, BadInputIsRefusedClearly) {
  WriteFile(dir / "notes.txt", "not a picture");
  // The two frames differ by one row, which the strip case needs. That case passes --force because
  // 4x2 is no animated button's size, and the tool would otherwise refuse the frames for that
  // reason before the differing sizes mattered.
  WritePng(dir / "small.png", 4, 2, 20);
  WritePng(dir / "tall.png", 4, 3, 40);
  WriteFile(dir / "font.otf", "not a font either");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", "build", dir / "a.pack", Arg("50", "notes.txt")}, "is not a PNG"},
      {{"pack", "build", dir / "a.pack", Arg("one", "up.png")}, "is not an image id"},
      {{"pack", "build", dir / "a.pack", (dir / "up.png").string()}, "should read KEY=FILE.png"},
      {{"pack", "list", dir / "notes.txt"}, "image pack of"},
      {{"pack", "list", exe}, "has no image pack"},
      {{"strip", "--force", dir / "s.png", dir / "small.png", dir / "tall.png"},
       "all frames must have one size"},
      {{"strip", dir / "s.png", dir / "notes.txt"}, "is not a PNG"},
      {{"form", "set", exe, Arg("Nothing.up", "up.png")}, "is not a picture of the form"},
      {{"font", "set", exe, dir / "font.otf", "--face", "X"}, "is not a TrueType or OpenType"},
  };
  // Taken once before the loop and compared once after it, so a write by whichever case would show
  // up at the end.
  const std::string before = ReadFile(exe);
  for (const auto& c : cases) {
    const auto result = Skinwright(c.args);
    // A refusal of the input exits with 1; SkinwrightTest expects 2 for a command line that is
    // itself incomplete or unknown.
    EXPECT_EQ(result.exitCode, 1) << c.message;
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
  }
  // A refused build or strip must not leave an output file behind, not even an empty one, since a
  // later step could pick it up as a finished pack.
  EXPECT_FALSE(fs::exists(dir / "a.pack"));
  EXPECT_FALSE(fs::exists(dir / "s.png"));
  EXPECT_EQ(ReadFile(exe), before);
}

TEST_F(SkinCommandsTest, PicturesOfTheWrongSizeAreRefusedNamingTheSizeNeeded) {
  // Most of these miss the required size narrowly: 799 for 800, 64 for 63, 496 for 495, and 2360
  // rows, which is 59 frames of 40 instead of 60. The peak picture of 9x24 has a permitted width,
  // since a peak may be narrower than 495, but is one row too high for 23.
  WritePng(dir / "799x600.png", 799, 600, 1);
  WritePng(dir / "64x74.png", 64, 74, 2);
  WritePng(dir / "201x2360.png", 201, 2360, 3);  // a strip of 59 frames
  WritePng(dir / "40x24.png", 40, 24, 4);
  WritePng(dir / "9x24.png", 9, 24, 5);
  WritePng(dir / "496x23.png", 496, 23, 6);
  const auto pack = dir / "a.pack";
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", "set", exe, Arg("-1", "799x600.png")},
       "799x600.png is 799x600, but image -1 (the window's background) must be 800x600"},
      {{"pack", "build", pack, Arg("-1", "bg.png"), Arg("151", "64x74.png")},
       "but image 151 (the full-check button, at rest and pressed (second language)) must be "
       "63x74"},
      {{"pack", "set", exe, Arg("54", "201x2360.png")},
       "must be 201x40, or a strip of 60 frames: 201x2400"},
      {{"pack", "set", exe, Arg("53", "up.png"), Arg("50", "bg.png")}, "must be 63x74"},
      {{"pack", "set", exe, Arg("56", "up.png")}, "the window reads no image 56 from the pack"},
      {{"pack", "set", exe, Arg("54", "up.png"), Arg("54", "over.png")}, "image 54 is given twice"},
      {{"form", "set", exe, Arg("MinBtn.up", "40x24.png")},
       "40x24.png is 40x24, but MinBtn.up (the minimise button, at rest) must be 38x24"},
      {{"form", "set", exe, Arg("total_progress.bar", "496x23.png")}, "must be 495x23"},
      {{"form", "set", exe, Arg("file_progress.peak", "9x24.png")}, "must be up to 495x23"},
      {{"form", "set", exe, Arg("LbBtn.over", "bg.png")}, "must be 60x64"},
  };
  const std::string before = ReadFile(exe);
  for (const auto& c : cases) {
    // The trace names the command and its last argument, because several cases share a message
    // format and a bare failure would not tell which one broke.
    SCOPED_TRACE(c.args[0] + " " + c.args.back());
    const auto result = Skinwright(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    // Compared inside the loop so that a write is blamed on the case that made it. It matters most
    // for the case that gives a fitting image 53 followed by a wrong image 50: the good picture
    // must not be stored when its neighbour is refused.
    EXPECT_EQ(ReadFile(exe), before);
  }
  EXPECT_FALSE(fs::exists(pack));

  // What fits is taken: a still start button, a strip of 60 frames, a narrow peak.
  WritePng(dir / "strip.png", 201, 2400, 7);
  WritePng(dir / "peak.png", 9, 23, 8);
  EXPECT_EQ(Skinwright({"pack", "set", exe, Arg("53", "up.png"), Arg("54", "strip.png")}).exitCode,
            0);
  EXPECT_EQ(Skinwright({"form", "set", exe, Arg("file_progress.peak", "peak.png")}).exitCode, 0);
}

TEST_F(SkinCommandsTest, PackSetReplacesOnlyTheGivenIdsAndKeepsTheRest) {
  WritePng(dir / "check.png", 63, 74, 40);
  WritePng(dir / "check-new.png", 63, 74, 41);
  const auto first = Skinwright({"pack", "set", exe, Arg("-1", "bg.png"), Arg("51", "check.png"),
                                 Arg("54", "up.png"), Arg("55", "over.png")});
  ASSERT_EQ(first.exitCode, 0) << first.err;
  // The window needs more than these: the operator hears which.
  EXPECT_NE(first.err.find("warning: the pack still lacks image 50, 52, 53, 150, 151, 152, 153, "
                           "154, 155, which the window needs"),
            std::string::npos)
      << first.err;

  // One id that the pack already holds and one that is new to it, so that both replacing and
  // adding are covered while -1, 54 and 55 go unmentioned and must survive.
  ASSERT_EQ(
      Skinwright({"pack", "set", exe, Arg("51", "check-new.png"), Arg("155", "up.png")}).exitCode,
      0);
  const struct {
    const char* id;
    const char* file;
  } expected[] = {{"-1", "bg.png"},
                  {"51", "check-new.png"},
                  {"54", "up.png"},
                  {"55", "over.png"},
                  {"155", "up.png"}};
  for (const auto& e : expected) {
    ASSERT_EQ(Skinwright({"pack", "extract", exe, e.id, dir / "out.png"}).exitCode, 0) << e.id;
    EXPECT_EQ(ReadFile(dir / "out.png"), ReadFile(dir / e.file)) << e.id;
  }
  const auto listed = Skinwright({"pack", "list", exe}).out;
  // One header line and 13 rows: the five images now stored and the eight needed ones still
  // missing, which the listing shows too. If image 51 had been added instead of replaced, there
  // would be a fourteenth row.
  EXPECT_EQ(std::count(listed.begin(), listed.end(), '\n'), 1 + 13) << listed;  // no duplicates

  // A damaged pack cannot be kept in part: refused, with the way out.
  auto stored = skin::BuildPack({{-1, Png(800, 600, 1)}});
  // XOR with 0xFF inverts the whole byte, so it is certain to change whatever it held, and the
  // pack no longer reads as intact.
  stored[5] ^= 0xFF;
  WriteFile(dir / "damaged.pack", std::string(stored.begin(), stored.end()));
  // The generic resource command stores the bytes without judging them as a pack. Resource rcdata
  // 1 is where the launcher keeps its image pack, which is why the expected advice names the same
  // resource for removal.
  ASSERT_EQ(Skinwright({"resource", "put", exe, "rcdata", "1", dir / "damaged.pack"}).exitCode, 0);
  const auto refused = Skinwright({"pack", "set", exe, Arg("51", "check.png")});
  EXPECT_EQ(refused.exitCode, 1);
  EXPECT_NE(refused.err.find("skinwright resource remove " + exe.string() + " rcdata 1"),
            std::string::npos)
      << refused.err;
}

TEST_F(SkinCommandsTest, PackListShowsPixelSizesWrongSizesAndMissingIds) {
  // A pack made by other means can hold anything; the listing says what is wrong with it.
  const auto stored = skin::BuildPack(
      {{-1, Png(800, 600, 1)}, {50, Png(63, 74, 2)}, {51, Png(64, 74, 3)}, {7, Png(5, 5, 4)}});
  WriteFile(dir / "odd.pack", std::string(stored.begin(), stored.end()));
  const auto listed = Skinwright({"pack", "list", dir / "odd.pack"});
  ASSERT_EQ(listed.exitCode, 0) << listed.err;
  // The columns compared are the picture's size, the size needed and the description. Image 50
  // fits, so both sizes read 63x74.
  EXPECT_NE(Line(listed.out, "50\t")
                .find("\t63x74\t63x74\tthe full-check button, disabled (first "
                      "language)"),
            std::string::npos)
      << listed.out;
  EXPECT_NE(Line(listed.out, "51\t").find("\t64x74\t63x74\t"), std::string::npos);
  EXPECT_NE(Line(listed.out, "51\t").find("(WRONG SIZE)"), std::string::npos);
  // An id the window does not read has no needed size, hence the dash in that column.
  EXPECT_NE(Line(listed.out, "7\t").find("\t5x5\t-\tnot read by the window"), std::string::npos);
  // Image 155 is not in the pack, yet it gets a row: dashes for offset and bytes, "(missing)" for
  // its size, and then what the window needs. The whole line is compared, so nothing may follow
  // the description.
  EXPECT_EQ(Line(listed.out, "155\t"),
            "155\t-\t-\t(missing)\t201x40, or a strip of 60 frames: 201x2400\tthe start button, "
            "under the pointer (second language)");
}

TEST_F(SkinCommandsTest, StripMatchesTheStartButtonsSizeAndFrameCount) {
  std::vector<std::string> frames;
  for (int i = 0; i < 60; ++i) {
    const auto frame = dir / ("frame" + std::to_string(i) + ".png");
    WritePng(frame, 201, 40, static_cast<std::uint8_t>(i));
    frames.push_back(frame.string());
  }
  // Puts the output path before the given options and the first count frames after them;
  // strip({"--force"}, 3) runs "strip OUT --force" with frames 0 to 2. The count must not exceed
  // the 60 frames made above, or the iterator would pass the end of the vector.
  auto strip = [&](std::vector<std::string> args, std::size_t count) {
    args.insert(args.begin(), {"strip", (dir / "strip.png").string()});
    args.insert(args.end(), frames.begin(), frames.begin() + static_cast<std::ptrdiff_t>(count));
    return Skinwright(args);
  };
  const auto short_ = strip({}, 59);
  EXPECT_EQ(short_.exitCode, 1);
  EXPECT_NE(short_.err.find("the start button animates 60 frames, but 59 were given"),
            std::string::npos)
      << short_.err;
  // The wrong count is refused before an output file exists; the successful run below is what
  // first creates it.
  EXPECT_FALSE(fs::exists(dir / "strip.png"));
  // One column short of the start button's 201, so the frame size itself is refused and the
  // message lists the size that would do.
  WritePng(dir / "small.png", 200, 40, 1);
  const auto small = Skinwright({"strip", dir / "strip.png", dir / "small.png"});
  EXPECT_EQ(small.exitCode, 1);
  EXPECT_NE(small.err.find("is 200x40, which is no animated button's size (the start button: 60 "
                           "frames of 201x40)"),
            std::string::npos)
      << small.err;

  ASSERT_EQ(strip({}, 60).exitCode, 0);
  const std::string made = ReadFile(dir / "strip.png");
  // DecodePng wants unsigned bytes while ReadFile returns characters, so the same memory is viewed
  // as bytes without a copy. The string must outlive the call, which is why it has a name.
  const auto image = skin::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(made.data()), made.size()), "strip");
  EXPECT_EQ(image.width, 201u);
  // 60 frames of 40 rows, one below the other.
  EXPECT_EQ(image.height, 2400u);
  EXPECT_EQ(strip({"--force"}, 3).exitCode, 0);  // any count when the operator says so
}

TEST_F(SkinCommandsTest, StripStacksFramesAsTheButtonReadsThem) {
  WritePng(dir / "f0.png", 4, 2, 20);
  WritePng(dir / "f1.png", 4, 2, 90);
  ASSERT_EQ(
      Skinwright({"strip", "--force", dir / "strip.png", dir / "f0.png", dir / "f1.png"}).exitCode,
      0);
  const std::string bytes = ReadFile(dir / "strip.png");
  const auto strip = skin::DecodePng(
      std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()), "strip");
  EXPECT_EQ(strip.width, 4u);
  EXPECT_EQ(strip.height, 4u);
  EXPECT_EQ(strip.pixels[0], 20);        // frame 0 as it is
  // A frame of 4x2 pixels takes 4 * 2 * 4 = 32 bytes, so byte 32 is the red of the second frame's
  // first pixel. It holds 20 ^ 90 = 78, and XOR with frame 0 gives 90 back.
  EXPECT_EQ(strip.pixels[32], 20 ^ 90);  // frame 1 XOR frame 0
  // The second frame has the same size but alpha 0 where frame 0 is opaque. --force lifts the
  // check on size and count, yet this difference is still refused.
  WritePng(dir / "clear.png", 4, 2, 90, 0);
  const auto alpha =
      Skinwright({"strip", "--force", dir / "s.png", dir / "f0.png", dir / "clear.png"});
  EXPECT_EQ(alpha.exitCode, 1);
  EXPECT_NE(alpha.err.find("transparency of frame 0"), std::string::npos);
}

TEST_F(SkinCommandsTest, FontAndFormPictures) {
  // The copy's file name matters: without --name, the font's resource is called after the file, so
  // "Serif" is expected in the strings and in the resource list.
  fs::copy_file(FONT_FILE, dir / "Serif.otf");
  const auto set = Skinwright({"font", "set", exe, dir / "Serif.otf", "--face", "quattrocento"});
  ASSERT_EQ(set.exitCode, 0) << set.err;
  const auto strings = Skinwright({"strings", "show", exe}).out;
  // The face as the font spells it, which is what the labels ask the toolkit for.
  EXPECT_NE(strings.find("0 \"Serif|Quattrocento\"\n"), std::string::npos) << strings;
  // Entry 100 is the second language's font entry, the counterpart of entry 0. Setting the font
  // must update both, or one language would go on naming the old one.
  EXPECT_NE(strings.find("100 \"Serif|Quattrocento\"\n"), std::string::npos);
  EXPECT_NE(Skinwright({"resource", "list", exe}).out.find("rcdata \"Serif\""), std::string::npos);

  WritePng(dir / "close.png", 38, 24, 50);
  WritePng(dir / "bar.png", 495, 23, 60);
  ASSERT_EQ(Skinwright({"form", "set", exe, Arg("CloseBtn.up", "close.png"),
                        Arg("file_progress.bar", "bar.png")})
                .exitCode,
            0);
  const auto form = Skinwright({"form", "list", exe}).out;
  EXPECT_EQ(Line(form, "CloseBtn.up\t"), "CloseBtn.up\t38x24\t38x24\tthe close button, at rest")
      << form;
  EXPECT_NE(form.find("\nfile_progress.bar\t495x23\t495x23\t"), std::string::npos);
  // A form picture that was not given still gets a row with the size it needs, so the operator can
  // see what is left to draw.
  EXPECT_NE(form.find("\nCloseBtn.over\t(missing)\t38x24\t"), std::string::npos);
  EXPECT_EQ(RunProcess({exe.string()}).exitCode, 0);
}

TEST_F(SkinCommandsTest, FontSetChecksTheFaceAndReplacesThePreviousFont) {
  const std::string before = ReadFile(exe);
  const auto wrongFace =
      Skinwright({"font", "set", exe, FONT_FILE, "--face", "Trajan Pro", "--name", "Serif"});
  EXPECT_EQ(wrongFace.exitCode, 1);
  EXPECT_NE(wrongFace.err.find("has no face \"Trajan Pro\"; its faces are \"Quattrocento\" "
                               "(Regular)"),
            std::string::npos)
      << wrongFace.err;
  // Names that the launcher uses for other resources can't be taken by a font, since storing it
  // would replace them. A valid face is given here so that the name is the one reason left for
  // refusing.
  for (const std::string reserved : {"icon", "Product", "form/CloseBtn.up"}) {
    const auto refused =
        Skinwright({"font", "set", exe, FONT_FILE, "--face", "Quattrocento", "--name", reserved});
    EXPECT_EQ(refused.exitCode, 1) << reserved;
    EXPECT_NE(refused.err.find("give the font another one with --name"), std::string::npos)
        << refused.err;
  }
  EXPECT_EQ(ReadFile(exe), before);

  ASSERT_EQ(Skinwright({"font", "set", exe, FONT_FILE, "--face", "Quattrocento", "--name", "First"})
                .exitCode,
            0);
  ASSERT_EQ(
      Skinwright({"font", "set", exe, FONT_FILE, "--face", "Quattrocento", "--name", "Second"})
          .exitCode,
      0);
  const auto resources = Skinwright({"resource", "list", exe}).out;
  // The second call must take the first font out again; otherwise each change of font would leave
  // another unused one in the launcher.
  EXPECT_EQ(resources.find("\"First\""), std::string::npos) << resources;
  EXPECT_NE(resources.find("rcdata \"Second\""), std::string::npos) << resources;
  EXPECT_NE(Skinwright({"strings", "show", exe}).out.find("100 \"Second|Quattrocento\"\n"),
            std::string::npos);
}

// Every refusal of the picture commands says that the launcher was left as it was.
TEST_F(SkinCommandsTest, PictureRefusalsSayNothingWasWritten) {
  WriteFile(dir / "notes.txt", "not a picture");
  const struct {
    std::vector<std::string> args;
    std::string message;
  } cases[] = {
      {{"pack", "set", exe, Arg("54", "up.png"), Arg("51", "missing.png")}, "missing.png"},
      {{"pack", "set", exe, Arg("51", "notes.txt")}, "is not a PNG"},
      {{"pack", "set", exe, Arg("one", "up.png")}, "is not an image id"},
      {{"pack", "set", exe, (dir / "up.png").string()}, "should read KEY=FILE.png"},
      {{"form", "set", exe, Arg("CloseBtn.up", "missing.png")}, "missing.png"},
      {{"pack", "build", dir / "a.pack", Arg("51", "missing.png")}, "missing.png"},
  };
  const std::string before = ReadFile(exe);
  for (const auto& c : cases) {
    // args[1] is the subcommand (set or build), and the last argument is the one at fault in these
    // cases.
    SCOPED_TRACE(c.args[1] + " " + c.args.back());
    const auto result = Skinwright(c.args);
    EXPECT_EQ(result.exitCode, 1);
    EXPECT_NE(result.err.find(c.message), std::string::npos) << result.err;
    EXPECT_NE(result.err.find("; nothing was written"), std::string::npos) << result.err;
    // Searches again from one character past the first hit, so the phrase may occur once but not
    // twice. If it is absent, npos + 1 wraps to 0 and this check passes, but the one before it has
    // then already failed.
    EXPECT_EQ(result.err.find("nothing was written", result.err.find("nothing was written") + 1),
              std::string::npos)
        << "said twice: " << result.err;
  }
  EXPECT_EQ(ReadFile(exe), before);
  EXPECT_FALSE(fs::exists(dir / "a.pack"));
}

// Opaque white is see-through in the window that carries the buttons and bars (its colour key):
// the operator hears of it in every frame the button shows, and nowhere else.
TEST_F(SkinCommandsTest, ButtonPicturesWithOpaqueWhiteAreWarnedAbout) {
  WriteSpottedPng(dir / "white.png", 63, 74, {255, 255, 255, 255});
  // The near misses: 254 in the three colours, or full white with alpha 254. Neither is exactly
  // opaque white, so neither may be reported.
  WriteSpottedPng(dir / "almost-white.png", 63, 74, {254, 254, 254, 255});
  WriteSpottedPng(dir / "clear-white.png", 63, 74, {255, 255, 255, 254});
  WriteSpottedPng(dir / "white-background.png", 800, 600, {255, 255, 255, 255});
  WriteSpottedPng(dir / "white-close.png", 38, 24, {255, 255, 255, 255});
  // A strip whose frame 3 alone is white there: its slice holds the XOR of frames 2 and 3.
  std::vector<std::string> frames;
  for (int i = 0; i < 60; ++i) {
    const auto frame = dir / ("frame" + std::to_string(i) + ".png");
    // In the strip, the spot of frame 3 is stored as (2, 1, 2) ^ (255, 255, 255) = (253, 254,
    // 253), which is not white. The tool has to undo the XOR frame by frame to find it, and must
    // then see frame 4 as (4, 1, 2) again and count a single pixel.
    WriteSpottedPng(frame, 201, 40,
                    i == 3 ? std::array<std::uint8_t, 4>{255, 255, 255, 255}
                           : std::array<std::uint8_t, 4>{static_cast<std::uint8_t>(i), 1, 2, 255});
    frames.push_back(frame.string());
  }
  frames.insert(frames.begin(), {"strip", (dir / "strip.png").string()});
  ASSERT_EQ(Skinwright(frames).exitCode, 0);

  const struct {
    std::vector<std::string> args;
    std::string warning;  // empty: none about white
  } cases[] = {
      {{"pack", "set", exe, Arg("151", "white.png")},
       "warning: image 151 (the full-check button, at rest and pressed (second language)) holds "
       "opaque white (#FFFFFF) in 1 pixel, the first at 2,3, which the window shows see-through"},
      {{"pack", "set", exe, Arg("54", "strip.png")}, "in 1 pixel, the first at 2,3 of frame 3"},
      {{"form", "set", exe, Arg("CloseBtn.over", "white-close.png")},
       "warning: CloseBtn.over (the close button, under the pointer) holds opaque white"},
      {{"pack", "set", exe, Arg("51", "almost-white.png")}, ""},
      {{"pack", "set", exe, Arg("52", "clear-white.png")}, ""},
      {{"pack", "set", exe, Arg("-1", "white-background.png")}, ""},
  };
  // The cases run on one launcher, so white image 151 is still in its pack when image 51 is set.
  // That later case expects no mention of white, which pins the warning to the pictures given in
  // the command.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.args.back());
    const auto result = Skinwright(c.args);
    EXPECT_EQ(result.exitCode, 0) << result.err;
    if (c.warning.empty()) {
      // Looks for the colour instead of expecting an empty error stream, because the pack is
      // incomplete and pack set may still warn about missing images.
      EXPECT_EQ(result.err.find("#FFFFFF"), std::string::npos) << result.err;
    } else {
      EXPECT_NE(result.err.find(c.warning), std::string::npos) << result.err;
      // The advice is the colour of the almost-white picture, 254 in each channel, which a case
      // above shows to pass without a warning.
      EXPECT_NE(result.err.find("Draw white as #FEFEFE"), std::string::npos) << result.err;
    }
  }
}

// The language buttons: hidden as they always were until the operator shows them, which needs
// their pictures (the default skin brings them), the second language's pictures and texts.
TEST_F(SkinCommandsTest, LanguageButtonsAreShownOnlyWhenTheLauncherHasWhatTheyNeed) {
  EXPECT_EQ(Skinwright({"languages", "show", exe}).out, "language buttons: off\n");
  // Sets part of the default skin: with true the images 60 to 67, the language buttons' pictures,
  // and with false the others. Two steps are needed to test the launcher both without those
  // pictures and with them.
  const auto defaultPack = [&](bool buttons) {
    std::vector<std::string> args = {"pack", "set", exe};
    for (const auto& argument : DefaultPack()) {
      // stoi stops at the first character that is not part of the number, so "60=..." gives 60 and
      // "-1=..." gives -1.
      const int id = std::stoi(argument);
      if ((id >= 60 && id <= 67) == buttons) {
        args.push_back(argument);
      }
    }
    return Skinwright(args);
  };
  const auto withoutButtons = defaultPack(false);
  ASSERT_EQ(withoutButtons.exitCode, 0) << withoutButtons.err;
  EXPECT_EQ(withoutButtons.err, "");  // with the buttons hidden the window needs none of them
  EXPECT_EQ(Skinwright({"pack", "list", exe}).out.find("\n60\t"), std::string::npos);
  const std::string before = ReadFile(exe);
  // Texts and the second language's other pictures are in place by now, so the eight button
  // pictures are what is lacking, and the refusal must name them.
  const auto lacking = Skinwright({"languages", "set", exe, "on"});
  EXPECT_EQ(lacking.exitCode, 1);
  EXPECT_NE(lacking.err.find("needs images 60, 61, 62, 63, 64, 65, 66, 67 of the image pack"),
            std::string::npos)
      << lacking.err;
  EXPECT_NE(lacking.err.find("nothing was written"), std::string::npos);
  EXPECT_EQ(ReadFile(exe), before);

  // The default skin's pictures are enough; pack list tells which pictures are still ours.
  ASSERT_EQ(defaultPack(true).exitCode, 0);
  WritePng(dir / "own-tag.png", 19, 12, 90);
  ASSERT_EQ(Skinwright({"pack", "set", exe, Arg("60", "own-tag.png")}).exitCode, 0);
  const auto on = Skinwright({"languages", "set", exe, "on"});
  ASSERT_EQ(on.exitCode, 0) << on.err;
  EXPECT_EQ(on.err, "");
  EXPECT_EQ(Skinwright({"languages", "show", exe}).out, "language buttons: on\n");
  // The switch is stored as a resource of its own, which exists while the buttons are shown; the
  // end of the test checks that "off" removes it.
  EXPECT_NE(Skinwright({"resource", "list", exe}).out.find("rcdata \"language-buttons\"\t2 bytes"),
            std::string::npos);
  const auto listed = Skinwright({"pack", "list", exe}).out;
  const std::string mark = " (still the default skin's picture)";
  for (const char* id : {"-1\t", "54\t", "150\t", "155\t", "61\t", "64\t", "67\t"}) {
    const std::string line = Line(listed, id);
    // Compares the end of the line with the mark. A line shorter than the mark, such as the empty
    // one for an absent id, is compared whole, because subtracting the sizes would wrap below
    // zero.
    EXPECT_EQ(line.size() > mark.size() ? line.substr(line.size() - mark.size()) : line, mark)
        << listed;
  }
  EXPECT_NE(Line(listed, "64\t").find("\t19x12\t19x12\tthe second language's button, at rest"),
            std::string::npos)
      << listed;
  // Image 60 was replaced by the operator's own picture above, so it must have lost the mark.
  EXPECT_EQ(Line(listed, "60\t").find(mark), std::string::npos) << listed;

  // An operator who drew the first language's buttons hears that the second's are still ours.
  for (const auto& [id, width, height] :
       {std::tuple{50, 63, 74}, std::tuple{51, 63, 74}, std::tuple{52, 63, 74},
        std::tuple{53, 201, 40}, std::tuple{54, 201, 40}, std::tuple{55, 201, 40}}) {
    WritePng(dir / "own.png", width, height, static_cast<std::uint8_t>(id));
    ASSERT_EQ(Skinwright({"pack", "set", exe, Arg(std::to_string(id), "own.png")}).exitCode, 0);
  }
  // Repeating "on" while the buttons are already shown runs the checks again. Images 50 to 55 are
  // now the operator's own while 150 to 155 are not, and that mismatch brings the warning without
  // a failure.
  const auto again = Skinwright({"languages", "set", exe, "on"});
  EXPECT_EQ(again.exitCode, 0);
  EXPECT_NE(again.err.find("warning: images 150, 151, 152, 153, 154, 155 (the second language's "
                           "full-check and start buttons) are still the default skin's pictures"),
            std::string::npos)
      << again.err;

  // Shown, the buttons' pictures are needed: a pack without them is reported.
  auto stored = skin::BuildPack({{-1, Png(800, 600, 1)}});
  WriteFile(dir / "bare.pack", std::string(stored.begin(), stored.end()));
  // Replaces the whole pack with one that holds just the background, past the checks of pack set,
  // so that nearly everything is missing in the next step.
  ASSERT_EQ(Skinwright({"resource", "put", exe, "rcdata", "1", dir / "bare.pack"}).exitCode, 0);
  const auto partial = Skinwright({"pack", "set", exe, Arg("54", "up.png")});
  // The leading and trailing commas show that 60 to 67 stand in numeric order in the middle of the
  // list, now that the buttons are on. Earlier in the test, with them off, the same ids were not
  // asked for.
  EXPECT_NE(partial.err.find(", 60, 61, 62, 63, 64, 65, 66, 67, 150,"), std::string::npos)
      << partial.err;
  EXPECT_EQ(Line(Skinwright({"pack", "list", exe}).out, "63\t"),
            "63\t-\t-\t(missing)\t19x12\tthe first language's button, disabled");

  // ... and the second language's texts.
  const std::string table = ReadFile(STRINGS_FILE);
  // Cuts the table before entry 100, where the second language begins. The + 1 keeps the newline
  // that ends the last line of the first language.
  WriteFile(dir / "english.txt", table.substr(0, table.find("\n100 ") + 1));
  const auto englishOnly = Skinwright({"strings", "set", exe, dir / "english.txt"});
  EXPECT_EQ(englishOnly.exitCode, 0);
  EXPECT_NE(englishOnly.err.find("warning: the language buttons are shown, but"), std::string::npos)
      << englishOnly.err;
  EXPECT_NE(englishOnly.err.find("skinwright languages set " + exe.string() + " off"),
            std::string::npos);

  // The form holds no pictures of the language buttons: the refusal says where they are.
  WritePng(dir / "tag.png", 19, 12, 5);
  const auto form = Skinwright({"form", "set", exe, Arg("secondlangBtn.up", "tag.png")});
  EXPECT_EQ(form.exitCode, 1);
  EXPECT_NE(form.err.find("The pictures of the second language's button are images 64 to 67 of "
                          "the image pack (up, over, down, disabled)"),
            std::string::npos)
      << form.err;

  ASSERT_EQ(Skinwright({"languages", "set", exe, "off"}).exitCode, 0);
  EXPECT_EQ(Skinwright({"languages", "show", exe}).out, "language buttons: off\n");
  // Off means that the resource is gone, not that it holds another value, so the launcher is back
  // to what it was before the switch was used.
  EXPECT_EQ(Skinwright({"resource", "list", exe}).out.find("language-buttons"), std::string::npos);
}

}  // namespace
