#include "engine/formats/Requests.h"

#include <curl/curl.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <stdexcept>

namespace engine {

std::string PercentEncode(std::string_view bytes) {
  if (bytes.empty()) {
    return {};
  }
  if (bytes.size() > static_cast<std::size_t>(std::numeric_limits<int>::max())) {
    throw std::length_error("text too long to percent-encode");
  }
  // The handle argument is only used for its settings; the encoding does not depend on it.
  const std::unique_ptr<char, decltype(&curl_free)> escaped(
      curl_easy_escape(nullptr, bytes.data(), static_cast<int>(bytes.size())), &curl_free);
  if (!escaped) {
    throw std::bad_alloc();
  }
  return escaped.get();
}

std::size_t PercentEncodedLength(std::string_view bytes) {
  std::size_t length = 0;
  for (const char c : bytes) {
    const bool unreserved = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
                            (c >= '0' && c <= '9') || c == '-' || c == '.' || c == '_' || c == '~';
    length += unreserved ? 1 : 3;
  }
  return length;
}

namespace {

// Addresses separate folders with "/" whatever the system.
std::string Slashed(std::string_view path) {
  std::string out(path);
  std::replace(out.begin(), out.end(), '\\', '/');
  return out;
}

}  // namespace

std::string LargeFileUrl(std::string_view baseUrlUtf8, std::string_view pathUtf8) {
  std::string url = std::string(baseUrlUtf8) + PercentEncode(Slashed(pathUtf8)) + ".bz2";
  for (std::size_t at = url.find("%2F"); at != std::string::npos; at = url.find("%2F", at + 1)) {
    url.replace(at, 3, "/");
  }
  return url;
}

std::string SelfFileUrl(std::string_view baseUrlUtf8, std::string_view pathUtf8) {
  return std::string(baseUrlUtf8) + PercentEncode(Slashed(pathUtf8) + ".bz2");
}

std::string BatchList(const std::vector<std::string>& pathsUtf8) {
  std::string list;
  for (const auto& path : pathsUtf8) {
    if (!list.empty()) {
      list += ';';
    }
    list += path + ".bz2";
  }
  return list;
}

std::string BatchBody(const std::vector<std::string>& pathsUtf8) {
  return "files=" + PercentEncode(BatchList(pathsUtf8));
}

std::optional<std::string> RefusedBatchName(std::string_view answer) {
  constexpr std::string_view kOpening = "Refused \"";
  if (!answer.starts_with(kOpening)) {
    return std::nullopt;
  }
  // The name may itself hold '": ', so the last one on the line closes it.
  const std::string_view line = answer.substr(0, answer.find('\n'));
  const std::size_t close = line.rfind("\": ");
  if (close == std::string_view::npos || close < kOpening.size()) {
    return std::nullopt;
  }
  return std::string(line.substr(kOpening.size(), close - kOpening.size()));
}

}  // namespace engine
