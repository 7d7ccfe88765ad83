#pragma once
// The texts of the download and speed labels. Sizes are decimal: KB = 1,000 bytes.

#include <cstdint>
#include <string>

namespace engine {

// "999 B/s", "1 KB/s", "2.3 MB/s".
std::string FormatRate(double bytesPerSecond);

// "12 MB of 345 MB (3%)", "1.5 GB of 3.4 GB (44%)". With nothing to fetch the percentage reads
// 100%.
std::string DownloadText(std::int64_t received, std::int64_t totalSize);

// The update-list transfer: "0.1 MB of 1.2 MB".
std::string ListDownloadText(std::int64_t length, std::int64_t max);

}  // namespace engine
