/*
 * Grants writes from a remembered headroom and asks the disk only when one exceeds it.
 */
#include "engine/run/DiskSpace.h"

#include <sys/statvfs.h>

#include <algorithm>

namespace engine {
namespace {

constexpr std::uint64_t kRecheckBytes = 16u << 20;

}  // namespace

bool DiskSpace::Allow(int fd, std::uint64_t bytes) {
  if (bytes <= headroom_) {
    headroom_ -= bytes;
    return true;
  }
  struct statvfs info {};
  if (::fstatvfs(fd, &info) != 0) {
    headroom_ = 0;
    return true;  // unknown: the write itself reports a full disk
  }
  free_ = static_cast<std::uint64_t>(info.f_bavail) * info.f_frsize;
  // Tested first, since the unsigned subtraction would wrap below the reserve.
  if (free_ < reserve_ || free_ - reserve_ < bytes) {
    return false;
  }
  // This write is already deducted: 100 MiB free, 64 reserved, 1 asked leaves 35, capped to 16.
  headroom_ = std::min(free_ - reserve_ - bytes, kRecheckBytes);
  return true;
}

}  // namespace engine
