#pragma once
// Huffman code lengths for a table of the compressor: every symbol of the alphabet gets a code
// (the block's other groups may use it), none longer than the limit.

#include <cstdint>
#include <span>

namespace bzip2 {

// The longest code the compressor writes; decoders take up to 20 bits.
inline constexpr int kMaxEncodedLength = 17;

// `lengths[i]` for each `frequencies[i]` (2 to 258 of them). Zero frequencies count as small
// ones; when the tree grows too deep the frequencies are flattened until it fits.
void MakeCodeLengths(std::span<const std::uint32_t> frequencies, std::span<std::uint8_t> lengths,
                     int maxLength = kMaxEncodedLength);

}  // namespace bzip2
