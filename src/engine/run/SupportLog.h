#pragma once
// The support log: what went wrong, with its technical reasons, for a player to send when they
// ask for help. One section per start of the launcher; the file is kept under 1 MB by dropping
// the oldest sections. It lives in the user's state folder ($XDG_STATE_HOME, by default
// ~/.local/state), in a folder named after the product.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>

#include "engine/formats/Dialogs.h"
#include "platform/ResourceBundle.h"

namespace engine {

class SupportLog final : public BoxRecorder {
 public:
  // The largest the file grows.
  static constexpr std::uintmax_t kMaxBytes = 1000000;

  // Opens the log at `file` (making its folder), drops the oldest sections so that the file and
  // the new one fit under the cap, and starts a section with `heading`. Nothing when the file
  // cannot be written: the launcher works without its log.
  static std::unique_ptr<SupportLog> Open(const std::filesystem::path& file,
                                          const std::string& heading);

  // Adds a line (with the time of day) to this start's section. Safe from any thread.
  void Write(const std::string& line);
  void Record(const std::u16string& text, const std::u16string& caption,
              const std::u16string& details) override;
  void RecordLine(const std::u16string& line) override;

  const std::filesystem::path& File() const { return file_; }

 private:
  SupportLog(std::filesystem::path file, std::uintmax_t size)
      : file_(std::move(file)), size_(size) {}
  bool Append(const std::string& text);

  std::filesystem::path file_;
  std::uintmax_t size_;
  std::mutex mutex_;
};

// The log of the running launcher: named after its product (from its own resources), with a
// section that `heading` begins. Nothing when it cannot be written.
std::unique_ptr<SupportLog> OpenLauncherLog(const platform::ResourceBundle& resources,
                                            const std::string& heading);

// Where the log of a product lives: $XDG_STATE_HOME/<product>/launcher.log, with
// ~/.local/state for an unset or relative $XDG_STATE_HOME. Empty when neither that variable nor
// $HOME says where. Characters that cannot stand in a folder name become "_".
std::filesystem::path SupportLogPath(const std::u16string& productName);

}  // namespace engine
