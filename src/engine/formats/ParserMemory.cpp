#include "engine/formats/ParserMemory.h"

#include <cstdlib>
#include <cstring>
#include <pugixml.hpp>

namespace engine {
namespace {

thread_local ParserMemoryBudget* activeBudget = nullptr;

// Each block starts with its size, so that freeing it can give the bytes back; the header keeps
// the block aligned for any type.
constexpr std::size_t kHeader = alignof(std::max_align_t);

void* Allocate(std::size_t size) {
  const std::size_t total = size + kHeader;
  if (total < size) {
    return nullptr;
  }
  ParserMemoryBudget* budget = activeBudget;
  if (budget != nullptr && !budget->Charge(total)) {
    return nullptr;
  }
  auto* block = static_cast<unsigned char*>(std::malloc(total));
  if (block == nullptr) {
    if (budget != nullptr) {
      budget->Release(total);
    }
    return nullptr;
  }
  std::memcpy(block, &total, sizeof total);
  return block + kHeader;
}

void Deallocate(void* pointer) {
  if (pointer == nullptr) {
    return;
  }
  auto* block = static_cast<unsigned char*>(pointer) - kHeader;
  std::size_t total = 0;
  std::memcpy(&total, block, sizeof total);
  if (activeBudget != nullptr) {
    activeBudget->Release(total);
  }
  std::free(block);
}

}  // namespace

ParserMemoryBudget::ParserMemoryBudget(std::size_t limit) : limit_(limit), previous_(activeBudget) {
  activeBudget = this;
}

ParserMemoryBudget::~ParserMemoryBudget() {
  activeBudget = previous_;
}

bool ParserMemoryBudget::Charge(std::size_t bytes) {
  if (bytes > limit_ - used_) {
    return false;
  }
  used_ += bytes;
  if (used_ > peak_) {
    peak_ = used_;
  }
  return true;
}

void ParserMemoryBudget::Release(std::size_t bytes) {
  used_ -= bytes < used_ ? bytes : used_;
}

void InstallParserAllocator() {
  pugi::set_memory_management_functions(&Allocate, &Deallocate);
}

}  // namespace engine
