/*
 * Splits an executable into its program image and the resource bundle behind it, and joins the two
 * again on saving. Opening classifies the bundle as intact, damaged or missing, and the writing
 * variant refuses the last two unless forced. Changes are made to the bundle in memory and reach
 * the disk only through a save.
 */
#include "ExecutableFile.h"

#include <cstring>

#include "ToolError.h"
#include "platform/ExecutableImage.h"
#include "platform/Files.h"

namespace skinwright {
namespace {

// Bytes after the image that end in a bundle's trailer magic were a bundle once.
bool EndsInBundleMagic(std::span<const std::uint8_t> tail) {
  // Bound by reference because a plain auto copy of an array would decay to a pointer, and sizeof
  // would then measure the pointer.
  const auto& magic = platform::ResourceBundle::kMagic;
  return tail.size() >= platform::ResourceBundle::kTrailerSize &&
         std::memcmp(tail.data() + tail.size() - platform::ResourceBundle::kTrailerSize, magic,
                     sizeof magic) == 0;
}

}  // namespace

ExecutableFile ExecutableFile::Open(const std::filesystem::path& file) {
  std::vector<std::uint8_t> bytes;
  try {
    bytes = platform::ReadWholeFile(file);
  } catch (const platform::FileError& error) {
    throw ToolError(error.what());
  }
  const auto image = platform::InspectExecutable(bytes);
  if (!image) {
    throw ToolError(file.string() +
                    " is not an executable (expected an ELF or PE program); it was left unchanged");
  }
  ExecutableFile result;
  result.path_ = file;
  std::uint64_t bundleSize = 0;
  // The bundle must also start at or after the image's end: in a 1000-byte file a 300-byte bundle
  // starts at 700, which is accepted for an image ending at 650 but not for one ending at 720.
  if (auto bundle = platform::ResourceBundle::ParseAtEnd(bytes, &bundleSize);
      bundle && bytes.size() - bundleSize >= image->imageEnd) {
    result.resources_ = std::move(*bundle);
    result.bundleState_ = BundleState::Intact;
  } else if (EndsInBundleMagic(std::span(bytes).subspan(image->imageEnd))) {
    result.bundleState_ = BundleState::Damaged;
  }
  // Drops everything behind the image, including bytes between it and the bundle, so a later save
  // does not write them back.
  bytes.resize(static_cast<std::size_t>(image->imageEnd));
  result.image_ = std::move(bytes);
  return result;
}

ExecutableFile ExecutableFile::OpenForWriting(const std::filesystem::path& file, bool force) {
  ExecutableFile result = Open(file);
  // A forced open of a damaged or missing bundle hands back empty resources, so saving keeps none
  // of the old entries.
  if (force || result.bundleState_ == BundleState::Intact) {
    return result;
  }
  if (result.bundleState_ == BundleState::Damaged) {
    throw ToolError(file.string() +
                    "'s resource bundle is damaged (its checksums do not match), so its settings, "
                    "texts and skin cannot be read; it was left unchanged. Take a fresh copy of "
                    "your launcher, or add --force to replace the damaged bundle with a new one "
                    "that holds only what this command writes");
  }
  throw ToolError(file.string() +
                  " has no resource bundle, so it is not a launcher: every launcher carries its "
                  "texts, font and skin in one from its build (build-release/src/launcher/"
                  "launcher). It was left unchanged; add --force to add a bundle to it anyway");
}

void ExecutableFile::Save() const {
  std::vector<std::uint8_t> bytes = image_;
  const auto bundle = resources_.Serialize();
  bytes.insert(bytes.end(), bundle.begin(), bundle.end());
  try {
    // Read before the replacement, so that the new file can be given the program's execute bits.
    // This call can throw too, hence its place inside the try.
    const auto mode = std::filesystem::status(path_).permissions();
    platform::ReplaceFileAtomically(path_, bytes, mode);
  } catch (const std::exception& error) {
    throw ToolError(std::string(error.what()) + "; " + path_.string() + " was left unchanged");
  }
}

}  // namespace skinwright
