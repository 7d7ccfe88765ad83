/*
 * Asks the system where the running program's file is, by module name on Windows and through /proc
 * elsewhere.
 */
#include "platform/ExecutablePath.h"

#ifdef _WIN32
#include <windows.h>

#include <vector>
#endif

namespace platform {

std::filesystem::path ExecutablePath() {
#ifdef _WIN32
  std::vector<wchar_t> buffer(MAX_PATH);
  for (;;) {
    const DWORD length =
        GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    // A cut-off path fills the buffer, so only a shorter length is complete; otherwise the buffer
    // doubles and the call is repeated.
    if (length < buffer.size()) {
      return std::filesystem::path(std::wstring(buffer.data(), length));
    }
    buffer.resize(buffer.size() * 2);
  }
#else
  return std::filesystem::read_symlink("/proc/self/exe");
#endif
}

std::filesystem::path ExecutableFolder() {
  return ExecutablePath().parent_path();
}

}  // namespace platform
