#pragma once
// The run's state as its own thread builds it between applies: a RunState with the setters that
// the run's code chains. ApplyFields hands a copy of it to the front end; only the run's thread
// touches the record itself.

#include <cstdint>
#include <string>

#include "engine/run/RunState.h"

namespace engine {

struct Fields : RunState {
  Fields() = default;
  explicit Fields(const RunState& state) : RunState(state) {}

  Fields& SetFilePosition(std::int64_t value);
  Fields& SetFileMax(std::int64_t value);
  Fields& SetTotalPosition(std::int64_t value);
  Fields& SetTotalMax(std::int64_t value);
  // Status message `message` (Tag rule: negative for the message followed by `argument`); the
  // status line shows it and records it.
  Fields& SetStatus(std::int32_t message, std::u16string argument = {});
  // An empty status line that still records the message before it.
  Fields& ClearStatus();
};

}  // namespace engine
