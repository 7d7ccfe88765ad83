/*
 * Publishes a client on the test server and inspects the folder it was installed to. Publish
 * compresses each entry, stores the stream under its path and writes the matching line of
 * files.xml; the sizes in that line can be made to differ from the real ones. The other functions
 * walk a folder recursively and change nothing in it.
 */
#include "support/ServedClient.h"

#include <algorithm>

#include "support/Bzip2.h"
#include "support/TempDir.h"

namespace testing_support {

void Publish(FaultyServer& server, const std::vector<Entry>& entries,
             const std::optional<Entry>& self, std::string timestamp) {
  std::string list = "<files><header timestamp='" + timestamp + "'/>";
  auto add = [&](const char* element, const Entry& entry) {
    std::string name = entry.path;
    // The list keeps the backslashes while the address uses slashes: bin\game is served as
    // bin/game.bz2.
    std::replace(name.begin(), name.end(), '\\', '/');
    const std::string stream = Bzip2(entry.contents);
    server.Put(name + ".bz2", stream);
    // The hash is that of the uncompressed contents, but the default size is that of the
    // compressed stream.
    list += std::string("<") + element + " path='" + entry.path + "' hash='" +
            Md5Hex(entry.contents) + "' size='" +
            std::to_string(entry.listedSize >= 0 ? entry.listedSize
                                                 : static_cast<std::int64_t>(stream.size())) +
            "'";
    // Without a value the attribute is left out. For contents of 5 bytes, -1 writes 5, and 0 or
    // more is written as given.
    if (entry.decodedSize) {
      list += " decoded-size='" +
              std::to_string(*entry.decodedSize >= 0
                                 ? *entry.decodedSize
                                 : static_cast<std::int64_t>(entry.contents.size())) +
              "'";
    }
    list += "/>";
  };
  if (self) {
    add("self", *self);
  }
  for (const auto& entry : entries) {
    add(entry.critical ? "critical" : "file", entry);
  }
  // Stored last, so the streams are in place by the time the list names them.
  server.Put("files.xml", list + "</files>");
}

bool HasPartialFiles(const std::filesystem::path& folder) {
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    const std::string name = item.path().filename().string();
    // The first mark may stand anywhere in the name, the second only at its end. Folders are
    // tested as well as files.
    if (name.find(".part-") != std::string::npos || name.ends_with(".new")) {
      return true;
    }
  }
  return false;
}

bool HasTemporaries(const std::filesystem::path& folder) {
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    if (item.path().filename().string().find(".part-") != std::string::npos) {
      return true;
    }
  }
  return false;
}

std::vector<std::pair<std::string, std::string>> Snapshot(const std::filesystem::path& folder) {
  std::vector<std::pair<std::string, std::string>> files;
  for (const auto& item : std::filesystem::recursive_directory_iterator(folder)) {
    // is_regular_file follows links, so links to files need the second test. Folders are not
    // recorded, so an empty one leaves no trace.
    if (item.is_regular_file() && !item.is_symlink()) {
      files.emplace_back(std::filesystem::relative(item.path(), folder).string(),
                         ReadFile(item.path()));
    }
  }
  // Directory iteration has no fixed order; sorting lets two snapshots be compared with ==.
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace testing_support
