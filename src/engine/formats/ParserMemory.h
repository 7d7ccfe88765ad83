#pragma once
// A memory budget for parsing update lists. pugixml builds its whole tree before it returns,
// at up to some 16 times the size of the text for tiny elements, so a cap on the text alone
// cannot both admit a real list and bound a hostile one. Every pugixml allocation goes through
// hooks that charge the budget of the parse running on the calling thread; past the budget the
// allocation fails and pugixml reports that it ran out of memory.

#include <cstddef>

namespace engine {

class ParserMemoryBudget {
 public:
  // Makes this the budget of the calling thread until it is destroyed.
  explicit ParserMemoryBudget(std::size_t limit);
  ~ParserMemoryBudget();
  ParserMemoryBudget(const ParserMemoryBudget&) = delete;
  ParserMemoryBudget& operator=(const ParserMemoryBudget&) = delete;

  // Takes `bytes` from the budget; false (and nothing taken) when they do not fit.
  bool Charge(std::size_t bytes);
  void Release(std::size_t bytes);

  std::size_t Used() const { return used_; }
  std::size_t Peak() const { return peak_; }
  std::size_t Limit() const { return limit_; }

 private:
  std::size_t limit_;
  std::size_t used_ = 0;
  std::size_t peak_ = 0;
  ParserMemoryBudget* previous_;
};

// Routes pugixml's allocations through the budget hooks. Must run before any pugixml object
// exists; the list reader does it while the program starts.
void InstallParserAllocator();

}  // namespace engine
