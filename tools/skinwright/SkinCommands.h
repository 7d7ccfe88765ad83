#pragma once
// The skinwright commands that make and embed skins: image packs, animation strips, the font
// and the form's pictures. Each throws ToolError for a failure the user must see.

#include <filesystem>
#include <string>
#include <vector>

namespace skinwright {

// "ID=FILE.png" arguments.
void BuildPackFile(const std::filesystem::path& out, const std::vector<std::string>& images);
void SetPack(const std::filesystem::path& exe, const std::vector<std::string>& images);
std::string ListPack(const std::filesystem::path& file);
void ExtractPackImage(const std::filesystem::path& file, const std::string& id,
                      const std::filesystem::path& out);

void MakeStrip(const std::filesystem::path& out, const std::vector<std::string>& frames);

// Embeds the font file as raw data NAME and points entry 0 of every language block at it.
void SetFont(const std::filesystem::path& exe, const std::filesystem::path& font,
             const std::string& name, const std::string& face);

// "NAME=FILE.png" arguments, NAME one of FormPictureNames().
void SetFormPictures(const std::filesystem::path& exe, const std::vector<std::string>& pictures);
std::string ListFormPictures(const std::filesystem::path& exe);
std::vector<std::string> FormPictureNames();

}  // namespace skinwright
