#pragma once
// A message digest through OpenSSL's EVP interface (which uses the processor's own instructions
// where it has them). Md5 and Sha256 are this with their algorithm and the size of their result.

#include <array>
#include <cstdint>
#include <memory>
#include <span>

namespace engine {

enum class DigestAlgorithm { Md5, Sha256 };

class EvpDigest {
 public:
  explicit EvpDigest(DigestAlgorithm algorithm);
  ~EvpDigest();
  EvpDigest(const EvpDigest&) = delete;
  EvpDigest& operator=(const EvpDigest&) = delete;

  // Starts a new digest.
  void Reset();
  void Update(std::span<const std::uint8_t> bytes);
  // Ends the digest into `out`, which must be the algorithm's size; Reset before the next one.
  void Final(std::span<std::uint8_t> out);

 private:
  struct Context;
  std::unique_ptr<Context> context_;
  DigestAlgorithm algorithm_;
};

// An EvpDigest whose result is a fixed-size array.
template <DigestAlgorithm kAlgorithm, std::size_t kSize>
class FixedDigest {
 public:
  using Result = std::array<std::uint8_t, kSize>;
  void Reset() { digest_.Reset(); }
  void Update(std::span<const std::uint8_t> bytes) { digest_.Update(bytes); }
  Result Final() {
    Result result{};
    digest_.Final(result);
    return result;
  }

 private:
  EvpDigest digest_{kAlgorithm};
};

}  // namespace engine
