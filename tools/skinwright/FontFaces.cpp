/*
 * Gets the family and style names of the faces in a font through fontconfig and offers lookups on
 * the result. Font data held in memory is first written to an anonymous file and then takes the
 * same path as a font on disk. Failures give an empty list rather than an exception, so callers
 * have to test for that. The signature check works on the bytes alone and does not involve
 * fontconfig.
 */
#include "FontFaces.h"

#include <fontconfig/fontconfig.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <memory>

namespace skinwright {
namespace {

bool SameNoCase(const std::string& a, const std::string& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
           return std::tolower(static_cast<unsigned char>(x)) ==
                  std::tolower(static_cast<unsigned char>(y));
         });
}

// Walks the values of one property by index until fontconfig has no further match. Repeated values
// are dropped but the order is kept, so the first name stays first.
std::vector<std::string> Strings(FcPattern* pattern, const char* object) {
  std::vector<std::string> values;
  FcChar8* value = nullptr;
  for (int i = 0; FcPatternGetString(pattern, object, i, &value) == FcResultMatch; ++i) {
    // Copied because the string belongs to the pattern, which is freed together with its font set.
    std::string text(reinterpret_cast<const char*>(value));
    if (std::find(values.begin(), values.end(), text) == values.end()) {
      values.push_back(std::move(text));
    }
  }
  return values;
}

}  // namespace

std::vector<FontFace> FacesInFontFile(const std::filesystem::path& file) {
  const std::unique_ptr<FcFontSet, decltype(&FcFontSetDestroy)> set(FcFontSetCreate(),
                                                                    FcFontSetDestroy);
  std::vector<FontFace> faces;
  if (!set) {
    return faces;
  }
  int count = 0;
  // Every face of a collection and every named instance of a variable font.
  FcFreeTypeQueryAll(reinterpret_cast<const FcChar8*>(file.c_str()), static_cast<unsigned>(-1),
                     nullptr, &count, set.get());
  for (int i = 0; i < set->nfont; ++i) {
    FontFace face;
    face.families = Strings(set->fonts[i], FC_FAMILY);
    const auto styles = Strings(set->fonts[i], FC_STYLE);
    face.style = styles.empty() ? std::string() : styles.front();
    // A face without a family name is left out, since no label could name it.
    if (!face.families.empty()) {
      faces.push_back(std::move(face));
    }
  }
  return faces;
}

std::vector<FontFace> FacesInFontData(std::span<const std::uint8_t> bytes) {
  // fontconfig reads fonts from files only: an anonymous memory file stands in, so that nothing
  // is left on the disk.
  const int fd = ::memfd_create("font", MFD_CLOEXEC);
  if (fd < 0) {
    return {};
  }
  std::size_t written = 0;
  while (written < bytes.size()) {
    // A write may take fewer bytes than asked, so the loop goes on from where the last one
    // stopped; an error or a write of nothing gives up.
    const ssize_t n = ::write(fd, bytes.data() + written, bytes.size() - written);
    if (n <= 0) {
      ::close(fd);
      return {};
    }
    written += static_cast<std::size_t>(n);
  }
  // The path leads through this process's open descriptors, so the descriptor may be closed only
  // after the query.
  auto faces = FacesInFontFile("/proc/self/fd/" + std::to_string(fd));
  ::close(fd);
  return faces;
}

bool LooksLikeFont(std::span<const std::uint8_t> bytes) {
  // Also keeps the four-byte comparisons below within the data.
  if (bytes.size() < 12) {
    return false;
  }
  static constexpr std::uint8_t kTrueType[4] = {0, 1, 0, 0};
  return std::memcmp(bytes.data(), kTrueType, 4) == 0 ||
         std::memcmp(bytes.data(), "OTTO", 4) == 0 || std::memcmp(bytes.data(), "true", 4) == 0 ||
         std::memcmp(bytes.data(), "ttcf", 4) == 0;
}

// The first match in face order wins, and the font's own spelling is returned rather than the
// caller's.
std::string MatchingFamily(const std::vector<FontFace>& faces, const std::string& face) {
  for (const auto& candidate : faces) {
    for (const auto& family : candidate.families) {
      if (SameNoCase(family, face)) {
        return family;
      }
    }
  }
  return {};
}

std::string DescribeFaces(const std::vector<FontFace>& faces) {
  std::string text;
  for (const auto& face : faces) {
    for (const auto& family : face.families) {
      // The style is repeated after each family: a bold face with families A and B gives "A"
      // (Bold), "B" (Bold).
      text += (text.empty() ? "\"" : ", \"") + family + "\"";
      if (!face.style.empty()) {
        text += " (" + face.style + ")";
      }
    }
  }
  return text;
}

}  // namespace skinwright
