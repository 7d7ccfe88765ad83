/*
 * Keeps the running executable's bundle in a function-local static, so later calls reuse the first
 * read.
 */
#include "platform/ExecutableResources.h"

#include "platform/ExecutablePath.h"

namespace platform {

const ResourceBundle& ExecutableResources() {
  static const ResourceBundle bundle = [] {
    return ResourceBundle::ReadFromFile(ExecutablePath());
  }();
  return bundle;
}

}  // namespace platform
