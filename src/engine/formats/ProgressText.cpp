#include "engine/formats/ProgressText.h"

#include <cstdio>

namespace engine {

std::string FormatRate(double rate) {
  char text[64];
  if (rate < 1000) {
    std::snprintf(text, sizeof text, "%.0f B/s", rate);
  } else if (rate < 1000000) {
    std::snprintf(text, sizeof text, "%.0f KB/s", rate * 0.001);
  } else {
    std::snprintf(text, sizeof text, "%.1f MB/s", rate * 0.000001);
  }
  return text;
}

std::string DownloadText(std::int64_t received, std::int64_t totalSize) {
  char text[160];
  int length = 0;
  if (received > 1000000000) {
    length = std::snprintf(text, sizeof text, "%.1f GB of ", static_cast<double>(received) * 1e-9);
  } else {
    length = std::snprintf(text, sizeof text, "%.0f MB of ", static_cast<double>(received) * 1e-6);
  }
  if (totalSize > 1000000000) {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "%.1f GB", static_cast<double>(totalSize) * 1e-9);
  } else {
    length += std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length),
                            "%.0f MB", static_cast<double>(totalSize) * 1e-6);
  }
  // The division by the total would fault when there is nothing to fetch.
  const std::int64_t percent = totalSize > 0 ? (100 * received) / totalSize : 100;
  std::snprintf(text + length, sizeof text - static_cast<std::size_t>(length), " (%llu%%)",
                static_cast<unsigned long long>(percent));
  return text;
}

std::string ListDownloadText(std::int64_t length, std::int64_t max) {
  char text[256];
  std::snprintf(text, sizeof text, "%.1f MB of %.1f MB", static_cast<double>(length) * 0.000001,
                static_cast<double>(max) * 0.000001);
  return text;
}

}  // namespace engine
