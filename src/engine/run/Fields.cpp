/*
 * Each setter writes one part of the record and returns the record, so that calls chain; the front
 * end sees nothing until the record is applied.
 */
#include "engine/run/Fields.h"

#include <utility>

namespace engine {

Fields& Fields::SetFilePosition(std::int64_t value) {
  file.done = value;
  return *this;
}

Fields& Fields::SetFileMax(std::int64_t value) {
  file.total = value;
  return *this;
}

Fields& Fields::SetTotalPosition(std::int64_t value) {
  overall.done = value;
  return *this;
}

Fields& Fields::SetTotalMax(std::int64_t value) {
  overall.total = value;
  return *this;
}

Fields& Fields::SetStatus(std::int32_t message, std::u16string argument) {
  status.tag = message;
  status.shown = message;
  status.argument = std::move(argument);
  return *this;
}

Fields& Fields::ClearStatus() {
  // Only the shown message goes; tag and argument stay for the record.
  status.shown = 0;
  return *this;
}

}  // namespace engine
