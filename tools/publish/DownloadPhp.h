#pragma once
#include <cstdint>
#include <span>

// server/download.php, built into the tool so that every publish ships the matching script.
extern const std::span<const std::uint8_t> kDownloadPhp;
