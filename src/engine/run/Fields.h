#pragma once
// A run's pending changes for the window's labels and bars. The run's thread sets them; the
// apply step (on the user-interface thread) hands each raised one to its control.

#include <cstdint>
#include <string>

namespace engine {

struct Fields {
  std::int64_t filePosition = 0;
  std::int64_t fileMax = 0;
  std::int64_t totalPosition = 0;
  std::int64_t totalMax = 0;
  std::u16string status;
  std::u16string downloadStatus;
  std::u16string speed;
  bool filePositionSet = false;
  bool totalPositionSet = false;
  bool fileMaxSet = false;
  bool totalMaxSet = false;
  bool statusSet = false;
  bool downloadStatusSet = false;
  bool speedSet = false;

  Fields& SetFilePosition(std::int64_t value);
  Fields& SetFileMax(std::int64_t value);
  Fields& SetTotalPosition(std::int64_t value);
  Fields& SetTotalMax(std::int64_t value);
  Fields& SetStatus(std::u16string text);
  Fields& SetDownloadStatus(std::u16string text);
  Fields& SetSpeed(std::u16string text);
};

}  // namespace engine
