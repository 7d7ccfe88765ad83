#pragma once
// The faces a font file holds, read with fontconfig, which is also what the window's toolkit
// registers an embedded font with: a face name found here is one the labels can use.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace skinwright {

struct FontFace {
  std::vector<std::string> families;  // every family name the face answers to, first the main one
  std::string style;                  // "Regular", "Bold Italic", ...
};

// Empty when the file is not a font that fontconfig reads.
std::vector<FontFace> FacesInFontFile(const std::filesystem::path& file);
// The same for a font file's bytes (a font the launcher already holds).
std::vector<FontFace> FacesInFontData(std::span<const std::uint8_t> bytes);

// Whether the bytes begin as a TrueType, OpenType or collection file does.
bool LooksLikeFont(std::span<const std::uint8_t> bytes);

// The family name, as the font spells it, that `face` names (compared without regard to case);
// empty when none does.
std::string MatchingFamily(const std::vector<FontFace>& faces, const std::string& face);

// "Quattrocento (Regular), DejaVu Sans (Bold)" for an error message.
std::string DescribeFaces(const std::vector<FontFace>& faces);

}  // namespace skinwright
