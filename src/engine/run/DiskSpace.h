#pragma once
// Keeps a reserve of free space on the disks the run writes to: decoding a file stops before
// the free space would drop under the reserve, instead of filling the disk (a small stream can
// decode to gigabytes).

#include <cstdint>

namespace engine {

class DiskSpace {
 public:
  explicit DiskSpace(std::uint64_t reserveBytes) : reserve_(reserveBytes) {}

  // Forget what is known: the next write may go to another disk.
  void Reset() { headroom_ = 0; }
  // Whether `bytes` more may be written to the file `fd`. The disk is asked again whenever the
  // headroom learnt last time is used up, at least every 16 MiB, so that what others write is
  // seen too.
  bool Allow(int fd, std::uint64_t bytes);
  // The free space the disk reported last.
  std::uint64_t LastFree() const { return free_; }
  std::uint64_t Reserve() const { return reserve_; }

 private:
  std::uint64_t reserve_;
  std::uint64_t headroom_ = 0;
  std::uint64_t free_ = 0;
};

}  // namespace engine
