#pragma once

namespace bzip2 {

// What a step of decoding or encoding came to, as the decompression filters say it.
enum class Result {
  Ok,     // more to come
  End,    // the unit is complete and checked
  Error,  // the input is not what it claims to be
};

}  // namespace bzip2
