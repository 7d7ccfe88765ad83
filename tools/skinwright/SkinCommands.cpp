#include "SkinCommands.h"

#include <algorithm>
#include <charconv>
#include <cstring>

#include "ExecutableFile.h"
#include "ToolError.h"
#include "engine/Text.h"
#include "platform/ExecutableImage.h"
#include "platform/Files.h"
#include "skin/PackFormat.h"
#include "skin/Png.h"
#include "skin/Strip.h"

namespace skinwright {
namespace {

std::vector<std::uint8_t> ReadInput(const std::filesystem::path& file) {
  try {
    return platform::ReadWholeFile(file);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
}

void WriteOutput(const std::filesystem::path& file, std::span<const std::uint8_t> bytes) {
  try {
    platform::ReplaceFileAtomically(file, bytes);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
}

std::int32_t ParseId(const std::string& text) {
  std::int32_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
    throw ToolError("\"" + text + "\" is not an image id (a whole number such as 50 or -1)");
  }
  return id;
}

// Splits "KEY=FILE" and reads the file, which must be a PNG.
std::pair<std::string, std::vector<std::uint8_t>> PngArgument(const std::string& argument) {
  const auto equals = argument.find('=');
  if (equals == std::string::npos || equals == 0 || equals + 1 == argument.size()) {
    throw ToolError("\"" + argument + "\" should read KEY=FILE.png");
  }
  const std::string file = argument.substr(equals + 1);
  auto bytes = ReadInput(file);
  try {
    skin::DecodePng(bytes, file);
  } catch (const std::runtime_error& error) {
    throw ToolError(error.what());
  }
  return {argument.substr(0, equals), std::move(bytes)};
}

std::vector<std::uint8_t> PackBytes(const std::vector<std::string>& images) {
  if (images.empty()) {
    throw ToolError("a pack needs at least one ID=FILE.png");
  }
  std::vector<skin::PackImage> pack;
  for (const auto& argument : images) {
    auto [key, png] = PngArgument(argument);
    pack.push_back(skin::PackImage{ParseId(key), std::move(png)});
  }
  return skin::BuildPack(pack);
}

// The stored pack of an executable (its raw data 1) or of a pack file.
skin::RestoredPack ReadPack(const std::filesystem::path& file) {
  std::vector<std::uint8_t> stored;
  const auto bytes = ReadInput(file);
  if (platform::InspectExecutable(bytes)) {
    const auto exe = ExecutableFile::Open(file);
    const auto pack = exe.Resources().Find(platform::ResourceType::RcData, skin::kPackResourceId);
    if (!pack) {
      throw ToolError(file.string() + " has no image pack; embed one with: skinwright pack set");
    }
    stored.assign(pack->begin(), pack->end());
  } else {
    stored = bytes;
  }
  skin::PackProblem problem = skin::PackProblem::None;
  auto restored = skin::RestorePack(stored, &problem);
  if (!restored) {
    throw ToolError("the image pack of " + file.string() + " is " + skin::Describe(problem));
  }
  return std::move(*restored);
}

bool LooksLikeFont(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < 12) {
    return false;
  }
  static constexpr std::uint8_t kTrueType[4] = {0, 1, 0, 0};
  return std::memcmp(bytes.data(), kTrueType, 4) == 0 ||
         std::memcmp(bytes.data(), "OTTO", 4) == 0 || std::memcmp(bytes.data(), "true", 4) == 0 ||
         std::memcmp(bytes.data(), "ttcf", 4) == 0;
}

}  // namespace

void BuildPackFile(const std::filesystem::path& out, const std::vector<std::string>& images) {
  WriteOutput(out, PackBytes(images));
}

void SetPack(const std::filesystem::path& exe, const std::vector<std::string>& images) {
  ExecutableFile file = ExecutableFile::Open(exe);
  file.Resources().Put(
      platform::ResourceKey::Id(platform::ResourceType::RcData, skin::kPackResourceId),
      PackBytes(images));
  file.Save();
}

std::string ListPack(const std::filesystem::path& file) {
  const auto pack = ReadPack(file);
  std::string out = "id\toffset\tsize\n";
  // Body order reads best: the index is stored from the end backwards.
  for (auto it = pack.index.rbegin(); it != pack.index.rend(); ++it) {
    const auto png = skin::PngAt(pack.body, it->offset);
    out += std::to_string(it->id) + "\t" + std::to_string(it->offset) + "\t" +
           (png ? std::to_string(png->size()) : std::string("(no PNG there)")) + "\n";
  }
  return out;
}

void ExtractPackImage(const std::filesystem::path& file, const std::string& id,
                      const std::filesystem::path& out) {
  const auto pack = ReadPack(file);
  const skin::PackEntry* entry = skin::FindEntry(pack, ParseId(id));
  if (entry == nullptr) {
    throw ToolError("the image pack of " + file.string() + " has no image " + id);
  }
  const auto png = skin::PngAt(pack.body, entry->offset);
  if (!png) {
    throw ToolError("image " + id + " of " + file.string() + " is not a complete PNG");
  }
  WriteOutput(out, *png);
}

void MakeStrip(const std::filesystem::path& out, const std::vector<std::string>& frames) {
  std::vector<skin::RgbaImage> images;
  try {
    for (const auto& frame : frames) {
      images.push_back(skin::DecodePng(ReadInput(frame), frame));
    }
    WriteOutput(out, skin::EncodePng(skin::EncodeStrip(images)));
  } catch (const std::runtime_error& error) {
    if (dynamic_cast<const ToolError*>(&error) != nullptr) {
      throw;
    }
    throw ToolError(error.what());
  }
}

void SetFont(const std::filesystem::path& exe, const std::filesystem::path& font,
             const std::string& name, const std::string& face) {
  ExecutableFile file = ExecutableFile::Open(exe);
  const auto bytes = ReadInput(font);
  if (!LooksLikeFont(bytes)) {
    throw ToolError(font.string() + " is not a TrueType or OpenType font file");
  }
  if (name.empty() || name.find('|') != std::string::npos || face.empty()) {
    throw ToolError(
        "the font's resource name and face must not be empty, and the name must not "
        "hold \"|\"");
  }
  auto& resources = file.Resources();
  resources.Put(platform::ResourceKey::Named(platform::ResourceType::RcData, name), bytes);
  const std::string spec = name + "|" + face;
  bool any = false;
  for (std::uint16_t base = 0; base < 65500; base = static_cast<std::uint16_t>(base + 100)) {
    const auto key = platform::ResourceKey::Id(platform::ResourceType::String, base);
    if (!resources.Find(key)) {
      break;
    }
    resources.Put(key, std::vector<std::uint8_t>(spec.begin(), spec.end()));
    any = true;
  }
  if (!any) {
    throw ToolError(exe.string() +
                    " has no string table; embed one first with: skinwright "
                    "strings set");
  }
  file.Save();
}

std::vector<std::string> FormPictureNames() {
  std::vector<std::string> names;
  for (const char* button : {"CloseBtn", "MinBtn", "WebsiteBtn", "ForumBtn", "FbBtn", "CpBtn",
                             "LbBtn", "engBtn", "secondlangBtn"}) {
    for (const char* state : {"up", "over", "down", "disabled"}) {
      names.push_back(std::string(button) + "." + state);
    }
  }
  for (const char* bar : {"file_progress", "total_progress"}) {
    for (const char* part : {"background", "bar", "peak", "decoration"}) {
      names.push_back(std::string(bar) + "." + part);
    }
  }
  return names;
}

void SetFormPictures(const std::filesystem::path& exe, const std::vector<std::string>& pictures) {
  ExecutableFile file = ExecutableFile::Open(exe);
  const auto names = FormPictureNames();
  for (const auto& argument : pictures) {
    auto [name, png] = PngArgument(argument);
    if (std::find(names.begin(), names.end(), name) == names.end()) {
      throw ToolError("\"" + name + "\" is not a picture of the form; see skinwright form list");
    }
    file.Resources().Put(
        platform::ResourceKey::Named(platform::ResourceType::RcData, "form/" + name),
        std::move(png));
  }
  file.Save();
}

std::string ListFormPictures(const std::filesystem::path& exe) {
  const ExecutableFile file = ExecutableFile::Open(exe);
  std::string out;
  for (const auto& name : FormPictureNames()) {
    const auto png = file.Resources().Find(platform::ResourceType::RcData, "form/" + name);
    std::string size = "(missing)";
    if (png) {
      try {
        const auto image = skin::DecodePng(*png, name);
        size = std::to_string(image.width) + "x" + std::to_string(image.height);
      } catch (const std::runtime_error&) {
        size = "(not a readable PNG)";
      }
    }
    out += name + "\t" + size + "\n";
  }
  return out;
}

}  // namespace skinwright
