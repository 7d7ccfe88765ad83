#include "ExecutableFile.h"

#include "ToolError.h"
#include "platform/ExecutableImage.h"
#include "platform/Files.h"

namespace skinwright {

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
  if (auto bundle = platform::ResourceBundle::ParseAtEnd(bytes, &bundleSize);
      bundle && bytes.size() - bundleSize >= image->imageEnd) {
    result.resources_ = std::move(*bundle);
  }
  bytes.resize(static_cast<std::size_t>(image->imageEnd));
  result.image_ = std::move(bytes);
  return result;
}

void ExecutableFile::Save() const {
  std::vector<std::uint8_t> bytes = image_;
  const auto bundle = resources_.Serialize();
  bytes.insert(bytes.end(), bundle.begin(), bundle.end());
  try {
    const auto mode = std::filesystem::status(path_).permissions();
    platform::ReplaceFileAtomically(path_, bytes, mode);
  } catch (const std::exception& error) {
    throw ToolError(std::string(error.what()) + "; " + path_.string() + " was left unchanged");
  }
}

}  // namespace skinwright
