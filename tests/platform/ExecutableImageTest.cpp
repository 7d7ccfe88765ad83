#include "platform/ExecutableImage.h"

#include <gtest/gtest.h>

#include "platform/ByteIO.h"
#include "platform/ExecutablePath.h"
#include "platform/Files.h"

namespace platform {
namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(ExecutableImage, TheRunningProgramIsAnElfImageUpToItsLastByte) {
  Bytes self = ReadWholeFile(ExecutablePath());
  const auto image = InspectExecutable(self);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format, ExecutableFormat::Elf);
  EXPECT_EQ(image->imageEnd, self.size());

  // Bytes appended after the image are not part of it.
  const std::size_t original = self.size();
  self.insert(self.end(), 1000, 0x55);
  EXPECT_EQ(InspectExecutable(self)->imageEnd, original);
}

// A minimal PE image: headers in the first 0x200 bytes, one section of 0x200 raw bytes.
Bytes MinimalPe(std::uint16_t characteristics) {
  Bytes pe(0x400, 0);
  pe[0] = 'M';
  pe[1] = 'Z';
  pe[0x3C] = 0x40;
  pe[0x40] = 'P';
  pe[0x41] = 'E';
  const std::size_t coff = 0x44;
  pe[coff + 2] = 1;      // one section
  pe[coff + 16] = 0xF0;  // size of the optional header
  pe[coff + 18] = static_cast<std::uint8_t>(characteristics);
  const std::size_t section = coff + 20 + 0xF0;
  pe[section + 16] = 0x00;  // raw size 0x200
  pe[section + 17] = 0x02;
  pe[section + 21] = 0x02;  // raw pointer 0x200
  return pe;
}

TEST(ExecutableImage, PeImageEndsAfterItsLastSection) {
  Bytes pe = MinimalPe(0x0102);
  pe.insert(pe.end(), 77, 0x11);
  const auto image = InspectExecutable(pe);
  ASSERT_TRUE(image);
  EXPECT_EQ(image->format, ExecutableFormat::Pe);
  EXPECT_EQ(image->imageEnd, 0x400u);
}

TEST(ExecutableImage, RefusesWhatIsNotAnExecutable) {
  Bytes self = ReadWholeFile(ExecutablePath());
  Bytes relocatable = self;
  relocatable[16] = 1;  // ET_REL: an object file
  Bytes truncated(self.begin(), self.begin() + 64);
  Bytes sectionsPastEnd(self.begin(), self.end() - 1);
  Bytes mzWithoutPe(0x100, 0);
  mzWithoutPe[0] = 'M';
  mzWithoutPe[1] = 'Z';
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"empty", {}},
      {"text", Bytes{'h', 'e', 'l', 'l', 'o'}},
      {"png", Bytes{0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 0, 0, 0, 0, 0}},
      {"object file", relocatable},
      {"elf header only", truncated},
      {"elf missing its last byte", sectionsPastEnd},
      {"MZ without PE", mzWithoutPe},
      {"PE that is not an executable image", MinimalPe(0x0100)},
  };
  for (const auto& c : cases) {
    EXPECT_FALSE(InspectExecutable(c.bytes)) << c.what;
  }
}

}  // namespace
}  // namespace platform
