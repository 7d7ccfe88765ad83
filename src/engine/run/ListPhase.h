#pragma once
// The first phase of a run: the update list, fetched whole into memory (up to its cap), with the
// bars and the download label following it.

#include <string>

#include "engine/run/Clock.h"
#include "engine/run/RunReport.h"
#include "engine/run/Transport.h"

namespace engine {

struct ListFetch {
  bool fetched = false;    // the whole list arrived, with a success status
  std::string body;        // its bytes
  std::u16string failure;  // why not, for the failed-transfer report (empty after a stop)
};

// `clock` measures the speed the front end shows.
ListFetch FetchList(Transport& transport, RunReport& report, const Clock& clock,
                    const std::string& address);

}  // namespace engine
