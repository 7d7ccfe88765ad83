/*
 * Builds and writes the batch file that swaps the launcher: it ends the running process, deletes
 * the old file, renames any new one, starts the launcher and deletes itself.
 */
#include "engine/run/SelfUpdateScript.h"

#include "engine/formats/DiskPath.h"
#include "engine/formats/Text.h"
#include "platform/Files.h"

namespace engine {

std::string UpdateScript(const std::u16string& runningFileName, const std::u16string& selfPath,
                         std::uint32_t processId, bool newFileExists) {
  const std::string running = Utf16ToUtf8(runningFileName);
  const std::string self = Utf16ToUtf8(selfPath);
  std::string script;
  auto line = [&](const std::string& text) { script += text + "\r\n"; };
  line("@echo off");
  // The names below are written as UTF-8, so the code page changes before they are read.
  line("chcp 65001");
  line("taskkill /PID " + std::to_string(processId));
  // Three pings take about two seconds, time for the process to end and release its file.
  line("ping 127.0.0.1 -n 3 > nul");
  line("del \"" + running + "\"");
  if (newFileExists) {
    line("ren \"" + self + ".new\" \"" + self + "\"");
  }
  line("start \"\" \"" + self + "\"");
  line("del update.bat");
  return script;
}

void WriteUpdateScript(const std::filesystem::path& launcherFolder,
                       const std::u16string& runningFileName, const std::u16string& selfPath,
                       std::uint32_t processId) {
  std::filesystem::path fresh = launcherFolder / DiskPath(selfPath);
  fresh += ".new";
  // The rename line is decided here, not when the script runs, so the .new file has to exist
  // already.
  const std::string script =
      UpdateScript(runningFileName, selfPath, processId, std::filesystem::exists(fresh));
  platform::ReplaceFileAtomically(
      launcherFolder / "update.bat",
      std::span(reinterpret_cast<const std::uint8_t*>(script.data()), script.size()));
}

}  // namespace engine
