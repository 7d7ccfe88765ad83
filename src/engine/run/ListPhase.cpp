#include "engine/run/ListPhase.h"

#include <algorithm>

#include "engine/formats/Text.h"
#include "engine/formats/UpdateList.h"
#include "engine/run/RateMeter.h"

namespace engine {

ListFetch FetchList(Transport& transport, RunReport& report, const Clock& clock,
                    const std::string& address) {
  ListFetch fetch;
  RateMeter meter(clock);
  Fields& fields = report.fields;
  TransferRequest request;
  request.address = address;
  request.announced = [&](std::int64_t length) {
    // Room for the announced length at once (never past the cap): growing by doubling would
    // copy a list of megabytes several times over.
    if (length > 0) {
      fetch.body.reserve(
          static_cast<std::size_t>(std::min<std::int64_t>(length, std::int64_t{kMaxListBytes})));
    }
    fields.SetFilePosition(0).SetFileMax(length).SetTotalPosition(0).SetTotalMax(length);
    report.ApplyFields();
  };
  request.sink = [&](const char* data, std::size_t n) {
    std::string& body = fetch.body;
    if (body.size() + n > kMaxListBytes) {
      return false;
    }
    // Grow by doubling, but never past the cap: the text is the largest part of a list's cost.
    if (body.capacity() < body.size() + n) {
      body.reserve(std::min(std::max(body.size() + n, 2 * body.capacity()), kMaxListBytes));
    }
    body.append(data, n);
    const auto length = static_cast<std::int64_t>(body.size());
    // Of the length the header announced, or without one, of the bar's maximum as it stands.
    fields.bytes = Count{length, fields.overall.total};
    fields.SetFilePosition(length).SetTotalPosition(length);
    fields.rate = meter.Average(length);
    report.ApplyFields();
    return true;
  };
  meter.Restart();
  const TransferResult result = transport.Perform(request);
  if (result.stopped) {
    return fetch;
  }
  if (!result.completed) {
    fetch.failure = Utf8ToUtf16(result.Describe());
  } else if (result.status < 200 || result.status >= 300) {
    // An error page is no list: a 404 or 500 is a failed transfer like a lost connection.
    fetch.failure = Utf8ToUtf16("GET " + address + ": the server answered with HTTP status " +
                                std::to_string(result.status) + " instead of the list");
  } else {
    fetch.fetched = true;
  }
  return fetch;
}

}  // namespace engine
