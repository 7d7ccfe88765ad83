#pragma once
#include <string>

namespace testing_support {

// Decodes exactly one bzip2 stream that fills `compressed`; throws when it does not.
std::string Bunzip2(const std::string& compressed);

std::string Md5Hex(const std::string& bytes);

}  // namespace testing_support
