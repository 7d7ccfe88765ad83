#pragma once
// A player's speed limit as curl's --limit-rate writes it: bytes a second, with an optional
// K, M or G (either case) for 1024, 1024² or 1024³ of them. A decimal fraction is taken, as curl
// takes it ("1.5M" is 1,572,864 bytes a second; what is left under one byte is dropped). 0 means
// no limit.

#include <cstdint>
#include <string>
#include <string_view>

#include "engine/formats/Expected.h"

namespace engine {

// The limit in bytes a second (0: none), or why the text is no speed limit.
Expected<std::int64_t, std::string> ParseSpeedLimit(std::string_view text);

}  // namespace engine
