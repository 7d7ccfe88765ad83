#pragma once
// The skin commands: the image pack, animation strips, the labels' font and the form's pictures.
// Every picture is checked against the size its place in the window needs (skin/SkinPictures.h)
// before anything is written.

#include <filesystem>
#include <string>
#include <vector>

#include "ToolError.h"

namespace skinwright {

// "ID=FILE.png" arguments; ids the window does not read, and pictures of the wrong size, are
// refused, and every refusal says that nothing was written. SetPack replaces the given ids and
// keeps the pack's other pictures; it warns about the ids the window needs that the pack still
// lacks (the language buttons' only when they are shown), and about button pictures holding
// opaque white, which the window shows see-through.
void BuildPackFile(const std::filesystem::path& out, const std::vector<std::string>& images);
Warnings SetPack(const std::filesystem::path& exe, const std::vector<std::string>& images,
                 bool force);
// One line per picture: id, offset, bytes, pixel size, the size its place needs, what it is,
// and whether it is still the default skin's picture; then the ids the window needs that the
// pack lacks.
std::string ListPack(const std::filesystem::path& file);
void ExtractPackImage(const std::filesystem::path& file, const std::string& id,
                      const std::filesystem::path& out);

// Frames of an animated button (the start button): its size and frame count unless `force`.
void MakeStrip(const std::filesystem::path& out, const std::vector<std::string>& frames,
               bool force);

// Embeds the font file as raw data NAME, in place of the font the launcher had, and points
// entry 0 of every language block at it. FACE must be a family the font file holds.
void SetFont(const std::filesystem::path& exe, const std::filesystem::path& font,
             const std::string& name, const std::string& face, bool force);

// "NAME=FILE.png" arguments, NAME one of skin::FormPictures(). Warns about opaque white, which
// the window shows see-through.
Warnings SetFormPictures(const std::filesystem::path& exe, const std::vector<std::string>& pictures,
                         bool force);
std::string ListFormPictures(const std::filesystem::path& exe);

}  // namespace skinwright
