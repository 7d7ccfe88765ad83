// The image pack reader against any bytes, as the launcher and skinwright read a pack: restore
// and check it, walk its index, find each picture. Nothing is read outside the bytes, and every
// picture found lies inside the restored body.
//
// Random bytes almost never carry a matching SHA-1 trailer, so each input is also read a second
// way: taken as a plain body and sealed with its own digest, as a builder would store it. That
// lets the fuzzer reach the index walk and the picture search.

#include <openssl/sha.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

#include "skin/PackFormat.h"

namespace {

// The default skin's pack (an 800×600 background and twelve buttons, four of them strips of 60
// frames) is about 1.3 MB; larger inputs add nothing the format can express and only make each
// run slower.
constexpr std::size_t kMaxPackBytes = 4 << 20;

void Require(bool holds) {
  if (!holds) {
    std::abort();
  }
}

std::vector<std::uint8_t> Sealed(std::span<const std::uint8_t> body) {
  std::vector<std::uint8_t> stored(body.begin(), body.end());
  std::uint8_t digest[skin::kDigestSize];
  SHA1(stored.data(), stored.size(), digest);
  for (std::size_t i = 0; i < stored.size(); ++i) {
    stored[i] ^= digest[i % skin::kDigestSize];
  }
  stored.insert(stored.end(), digest, digest + skin::kDigestSize);
  return stored;
}

void ReadPack(std::span<const std::uint8_t> stored) {
  skin::PackProblem problem = skin::PackProblem::None;
  const auto pack = skin::RestorePack(stored, &problem);
  if (!pack) {
    Require(problem != skin::PackProblem::None);
    return;
  }
  Require(problem == skin::PackProblem::None);
  Require(pack->body.size() + skin::kDigestSize == stored.size());
  Require(!pack->index.empty() && pack->index.back().offset == 0);
  Require(pack->index.size() * skin::kRecordSize <= pack->body.size());
  const auto* body = pack->body.data();
  for (const auto& entry : pack->index) {
    Require(skin::FindEntry(*pack, entry.id) != nullptr);
    const auto png = skin::PngAt(pack->body, entry.offset);
    if (png) {
      Require(png->data() == body + entry.offset);
      Require(png->size() <= pack->body.size() - static_cast<std::size_t>(entry.offset));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxPackBytes) {
    return -1;  // not added to the corpus
  }
  const std::span<const std::uint8_t> bytes(data, size);
  ReadPack(bytes);
  ReadPack(Sealed(bytes));
  return 0;
}
