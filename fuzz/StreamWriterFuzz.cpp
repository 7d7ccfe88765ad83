// The stream writer fed any response, cut into pieces at any places, against a small list: it
// never puts a file in place unless the file's digest matched (every file that appears holds
// exactly its listed contents), and it leaves no temporary behind.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/formats/Md5.h"
#include "engine/run/StreamWriter.h"

namespace {

namespace fs = std::filesystem;

struct Listed {
  const char16_t* path;
  const char* disk;
  std::string contents;
};

// The files the fuzzed responses are meant to carry (the seed corpus holds their streams).
const std::vector<Listed>& Client() {
  static const std::vector<Listed> client = {
      {u"a.dat", "a.dat", "alpha"},
      {u"dir\\b.dat", "dir/b.dat", "bravo bravo bravo"},
      {u"c.dat", "c.dat", ""},
  };
  return client;
}

class Silent final : public engine::StreamWriter::Events {
 public:
  void TargetOpened(const engine::File&, bool) override {}
  void ShowProblem(const engine::RunProblem&) override {}
};

std::string HashText(const std::string& bytes) {
  engine::Md5 md5;
  md5.Update(std::span(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()));
  return engine::HexDigest(md5.Final());
}

// In memory where there is such a file system: the writer flushes the disk after each response,
// which a real disk would make the slowest part of every run.
const fs::path& Folder() {
  static const fs::path folder = [] {
    const fs::path base =
        fs::is_directory("/dev/shm") ? fs::path("/dev/shm") : fs::temp_directory_path();
    std::string pattern = (base / "stream-writer-fuzz-XXXXXX").string();
    if (::mkdtemp(pattern.data()) == nullptr) {
      std::abort();
    }
    return fs::path(pattern);
  }();
  return folder;
}

std::string Read(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// A response larger than this adds nothing the small list could show.
constexpr std::size_t kMaxInput = 1 << 16;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1 || size > kMaxInput) {
    return -1;
  }
  static Silent silent;
  const fs::path& folder = Folder();
  fs::remove_all(folder);
  fs::create_directories(folder);

  std::vector<engine::File> files;
  // Each entry bounded by a compressed size (the seed streams fit it) and by its decoded size:
  // a stream that runs past either must never be put in place either.
  for (const Listed& listed : Client()) {
    files.emplace_back(false, false, listed.path, HashText(listed.contents).c_str(), 64);
    files.back().decodedSize = static_cast<std::int64_t>(listed.contents.size());
  }
  files.push_back(engine::File::EndSentinel());

  // The first byte says how the response is cut into the pieces libcurl would hand over.
  const std::size_t piece = 1 + data[0] % 64;
  const char* bytes = reinterpret_cast<const char*>(data + 1);
  std::size_t left = size - 1;
  {
    engine::StreamWriter::Options options;
    options.clientFolder = folder;
    options.selfFileName = "launcher";
    options.diskReserveBytes = 0;
    engine::StreamWriter writer(options, files, silent);
    writer.CreateTargetFolders();
    writer.Begin(0);
    bool failed = false;
    while (left > 0) {
      const std::size_t n = std::min(piece, left);
      const auto outcome = writer.Write(bytes, n);
      if (outcome.result == engine::StreamWriter::Result::Failed) {
        failed = true;
        break;
      }
      if (outcome.result == engine::StreamWriter::Result::NotBzip2) {
        // The run asks again from the entry it is at; here the rest of the bytes stand in for
        // the repeated answer.
        bytes += outcome.consumed;
        left -= outcome.consumed;
        if (outcome.consumed == 0) {
          bytes += 1;
          left -= 1;
        }
        continue;
      }
      bytes += n;
      left -= n;
    }
    if (!failed) {
      writer.Finish();  // the answer's end: the decoder hands out the rest
    }
    writer.Abandon();
    writer.Commit();  // what a failed transfer keeps
  }

  for (const Listed& listed : Client()) {
    const fs::path target = folder / listed.disk;
    if (fs::exists(target) && Read(target) != listed.contents) {
      std::abort();  // a file in place that did not match its digest
    }
  }
  for (const auto& item : fs::recursive_directory_iterator(folder)) {
    if (item.path().filename().string().find(".part-") != std::string::npos) {
      std::abort();  // a temporary left behind
    }
  }
  return 0;
}
