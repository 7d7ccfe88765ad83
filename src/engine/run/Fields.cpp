#include "engine/run/Fields.h"

namespace engine {

Fields& Fields::SetFilePosition(std::int64_t value) {
  filePosition = value;
  filePositionSet = true;
  return *this;
}

Fields& Fields::SetFileMax(std::int64_t value) {
  fileMax = value;
  fileMaxSet = true;
  return *this;
}

Fields& Fields::SetTotalPosition(std::int64_t value) {
  totalPosition = value;
  totalPositionSet = true;
  return *this;
}

Fields& Fields::SetTotalMax(std::int64_t value) {
  totalMax = value;
  totalMaxSet = true;
  return *this;
}

Fields& Fields::SetStatus(std::u16string text) {
  status = std::move(text);
  statusSet = true;
  return *this;
}

Fields& Fields::SetDownloadStatus(std::u16string text) {
  downloadStatus = std::move(text);
  downloadStatusSet = true;
  return *this;
}

Fields& Fields::SetSpeed(std::u16string text) {
  speed = std::move(text);
  speedSet = true;
  return *this;
}

}  // namespace engine
