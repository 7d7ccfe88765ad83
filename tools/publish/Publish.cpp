/*
 * Turns a client folder into compressed streams, a list that names them and a download.php.
 * Publish first runs its checks, then compresses the files on worker threads that share one
 * CompressionPool, then writes the list, and last deletes the streams the new list dropped. Each
 * worker fills the Job it took, and the position of a job, not the order of completion, decides
 * where its result goes in the list. Progress passes through two atomic counters that a monitor
 * thread reads.
 */
#include "Publish.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <set>
#include <thread>

#include "ClientTree.h"
#include "Compressor.h"
#include "DownloadPhp.h"
#include "FilesXml.h"
#include "ListSigning.h"
#include "Patterns.h"
#include "PublishError.h"
#include "Refusals.h"
#include "SelfLauncher.h"
#include "ServedList.h"
#include "platform/Files.h"

namespace publish {
namespace fs = std::filesystem;

namespace {

// Compares path text alone, so Publish resolves both folders first. A folder lies within itself,
// as the relative path is then ".". For /srv/client and /srv/client/out it is "out", so they
// overlap; /srv/a and /srv/b give "../a" and "../b" and do not.
bool Overlap(const fs::path& a, const fs::path& b) {
  auto within = [](const fs::path& child, const fs::path& parent) {
    const auto relative = child.lexically_relative(parent);
    return !relative.empty() && *relative.begin() != "..";
  };
  return within(a, b) || within(b, a);
}

// Pieces read ahead of the compression, for each thread: enough that no thread waits for the
// reading, few enough to keep the memory small (a piece is about a megabyte).
constexpr std::size_t kPiecesInFlightPerThread = 3;

// One file of the publish and what became of it.
struct Job {
  ClientFile file;
  fs::path target;                       // <out>/<relative>.bz2
  // Points into the byPath map of the previous list, which Publish keeps unchanged for as long as
  // the jobs exist.
  const ListedFile* previous = nullptr;  // its entry in the previous list, if any
  ListedFile listed;                     // filled by the worker
  // True when the existing .bz2 was kept and nothing was compressed.
  bool reused = false;
  // Size of the .bz2, whether kept or newly written.
  std::uint64_t bytesOut = 0;
};

// Settles one file, by keeping its .bz2 or by compressing it anew, and fills job.listed either
// way. Apart from the shared counter and the pool it writes only to its own job, so it takes no
// lock here. Failures leave as exceptions, which RunJobs collects.
void RunJob(Job& job, std::atomic<std::uint64_t>& progress, CompressionPool& pool) {
  if (job.previous != nullptr) {
    // Hash first: an unchanged file keeps its .bz2 when that is still the one listed.
    std::atomic<std::uint64_t> hashed{0};
    // The hash pass gets a counter of its own, not `progress`: a reused file adds its whole size
    // below, and a changed one is left to the pool, which holds the same `progress`.
    const ContentDigests digests = HashFile(job.file.source, hashed);
    const auto hash = engine::HexDigest(digests.md5);
    std::error_code error;
    // A missing .bz2 sets `error`, which sends the file to compression just as a changed hash
    // does.
    const auto size = fs::file_size(job.target, error);
    if (hash == job.previous->hash && !error &&
        size == static_cast<std::uint64_t>(job.previous->size)) {
      job.listed.hash = hash;
      // The SHA-256 and the decoded size come from this hash pass, not from the previous entry.
      job.listed.sha256 = engine::HexDigest(digests.sha256);
      job.listed.size = job.previous->size;
      job.listed.decodedSize = digests.bytes;
      job.reused = true;
      job.bytesOut = size;
      progress += job.file.size;
      return;
    }
  }
  const CompressResult result = CompressFile(job.file.source, job.target, pool);
  job.listed.hash = engine::HexDigest(result.content.md5);
  job.listed.sha256 = engine::HexDigest(result.content.sha256);
  job.listed.size = static_cast<std::int64_t>(result.bytesOut);
  job.listed.decodedSize = result.content.bytes;
  job.bytesOut = result.bytesOut;
}

// Runs the jobs, largest first, on `threads` workers. A worker compresses pieces that wait in
// the pool before it starts another file, so that a big file soon has every worker. The first
// failure stops the others from taking more files and is rethrown.
void RunJobs(std::vector<Job>& jobs, unsigned threads, std::atomic<std::uint64_t>& progress,
             std::atomic<std::size_t>& done) {
  // Sorts pointers and not the jobs themselves, because Publish reads the results back by
  // position.
  std::vector<Job*> order;
  for (auto& job : jobs) {
    order.push_back(&job);
  }
  std::stable_sort(order.begin(), order.end(),
                   [](const Job* a, const Job* b) { return a->file.size > b->file.size; });
  // With 8 threads the limit is 24 pieces.
  CompressionPool pool(std::size_t{threads} * kPiecesInFlightPerThread, progress);
  std::atomic<std::size_t> next{0};
  // Starts at the full number of threads instead of growing as they start, so that early workers
  // cannot bring it to zero while others are still being created.
  std::atomic<unsigned> takingFiles{threads};
  std::atomic<bool> failed{false};
  std::exception_ptr failure;
  std::mutex failureMutex;
  auto work = [&] {
    for (;;) {
      if (pool.RunOne()) {
        continue;
      }
      // Each index goes to one worker alone. The counter runs past the end, since every worker
      // needs one index too many to learn that no file is left. After a failure the index just
      // taken is dropped.
      const std::size_t index = next++;
      if (index >= order.size() || failed) {
        break;
      }
      try {
        RunJob(*order[index], progress, pool);
        ++done;
      } catch (...) {
        // An exception that left a thread's function would terminate the process, so it is kept
        // here for the calling thread. The lock makes sure that only the first one is stored.
        std::lock_guard lock(failureMutex);
        if (!failure) {
          failure = std::current_exception();
        }
        failed = true;
      }
    }
    // The files other workers still write may have pieces left.
    if (--takingFiles == 0) {
      // Only the last worker to leave the loop closes the pool: by then no RunJob is running that
      // could still add pieces.
      pool.Close();
    }
    pool.HelpUntilClosed();
  };
  // Declared after everything the workers use, so that when an exception leaves this function
  // their joining destructors run while the pool, the queue and the mutex still exist.
  std::vector<std::jthread> workers;
  try {
    for (unsigned i = 0; i < threads; ++i) {
      workers.emplace_back(work);
    }
  } catch (...) {
    pool.Close();  // a worker that never started must not keep the others waiting
    throw;
  }
  workers.clear();  // joins
  // Read without the lock, as the joins above mean that no worker can write it any more.
  if (failure) {
    std::rethrow_exception(failure);
  }
}

// Flushes everything written so far to disk before the list that names it is replaced.
void SyncFileSystem(const fs::path& dir) {
  // syncfs flushes the whole file system the descriptor lies on, so one call on the folder stands
  // in for an fsync of each .bz2.
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd >= 0) {
    ::syncfs(fd);
    ::close(fd);
  }
}

// Climbs from `folder` towards `root` and stops at the first folder that still holds something or
// cannot be read. After out/a/b/x.bz2 is gone it tries out/a/b, then out/a, but not out itself.
// The length check ends the climb if `folder` does not lie below `root`.
void RemoveEmptyParents(fs::path folder, const fs::path& root) {
  std::error_code error;
  while (folder != root && folder.string().size() > root.string().size() &&
         fs::is_empty(folder, error) && !error) {
    fs::remove(folder, error);
    folder = folder.parent_path();
  }
}

// Each increment sets or clears `error` anew, so a file that cannot be removed does not end the
// walk, while a failed step does.
void RemoveTemporaries(const fs::path& outDir) {
  std::error_code error;
  for (fs::recursive_directory_iterator it(outDir, error), end; !error && it != end;
       it.increment(error)) {
    const std::string name = it->path().filename().string();
    if (it->is_regular_file(error) && name.ends_with(kTemporarySuffix)) {
      fs::remove(it->path(), error);
    }
  }
}

std::int64_t SecondsSince1970() {
  return std::chrono::duration_cast<std::chrono::seconds>(
             std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// Counts microseconds, so two lists made a second apart differ by 1000000.
std::uint64_t NowTimestamp() {
  const auto now = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::microseconds>(now).count());
}

}  // namespace

PublishSummary Publish(const PublishOptions& options,
                       const std::function<void(const PublishProgress&)>& onProgress) {
  std::error_code error;
  if (!fs::is_directory(options.clientDir, error)) {
    throw PublishError("client folder " + options.clientDir.string() +
                       " does not exist or is not a folder");
  }
  if (options.timestamp && *options.timestamp >= kTimestampLimit) {
    throw PublishError("the timestamp must be below " + FormatTimestamp(kTimestampLimit));
  }
  // Zero is refused because the list would expire at the moment of its publish.
  if (options.expiresDays &&
      (*options.expiresDays == 0 || *options.expiresDays > kMaxExpiresDays)) {
    throw PublishError("--expires takes 1 to " + std::to_string(kMaxExpiresDays) + " days");
  }
  // canonical needs a folder that exists, as checked above; the output folder may still be missing
  // and gets weakly_canonical. Both resolve symbolic links, so that Overlap compares the real
  // places.
  const fs::path clientDir = fs::canonical(options.clientDir);
  // Nothing is created before every check has passed: a refused publish leaves no trace.
  const fs::path outDir = fs::weakly_canonical(options.outDir, error);
  if (error) {
    throw PublishError("cannot resolve output folder " + options.outDir.string() + ": " +
                       error.message());
  }
  if (fs::exists(outDir, error) && !fs::is_directory(outDir, error)) {
    throw PublishError("output folder " + outDir.string() + " is not a folder");
  }
  if (Overlap(clientDir, outDir)) {
    throw PublishError("the client folder and the output folder must not lie inside each other (" +
                       clientDir.string() + ", " + outDir.string() + ")");
  }
  PublishSummary summary;
  const SigningKeys signing = ReadSigningKeys(options.signKeys);
  summary.warnings.insert(summary.warnings.end(), signing.warnings.begin(), signing.warnings.end());

  std::vector<ClientFile> files = ScanClient(clientDir);
  if (options.expiresDays && signing.keys.empty()) {
    summary.warnings.push_back(
        "--expires without --sign-key: only launchers that trust a key heed the expiry, and "
        "they refuse the list until files.xml.sig signs it");
  }
  {
    // Done while the launcher is still among `files`, so that a pattern matching only the launcher
    // raises no warning.
    std::vector<std::string> names;
    for (const auto& file : files) {
      names.push_back(file.relative);
    }
    for (const auto& [option, patterns] :
         {std::pair{"--critical", &options.critical}, std::pair{"--once", &options.once}}) {
      const auto unmatched = UnmatchedPatternWarnings(option, *patterns, names);
      summary.warnings.insert(summary.warnings.end(), unmatched.begin(), unmatched.end());
    }
  }
  std::optional<ClientFile> selfFile;
  std::optional<SelfTrust> selfTrust;
  if (options.self) {
    const std::string name = ResolveSelf(*options.self, clientDir);
    const auto it = std::find_if(files.begin(), files.end(),
                                 [&](const ClientFile& f) { return f.relative == name; });
    if (it == files.end()) {
      throw PublishError("--self " + *options.self + " names no file that " + clientDir.string() +
                         " publishes");
    }
    const auto warnings = SelfLauncherWarnings(*it, files);
    summary.warnings.insert(summary.warnings.end(), warnings.begin(), warnings.end());
    // Copied before the erase, which invalidates `it`. The launcher leaves `files` so that it is
    // listed once, as the self entry.
    selfFile = *it;
    selfTrust = SelfTrust{name, it->source, SelfTrustedKeys(*it)};
    files.erase(it);
  }

  // Read before anything is written, because the refusals, the reuse of streams, the timestamp and
  // the final clean-up all compare against it.
  const PreviousListFile previousFile = ReadPreviousList(outDir / "files.xml");
  const std::optional<PreviousList>& previous = previousFile.list;
  {
    TreeChange change{clientDir, outDir, &previousFile, {}, std::nullopt};
    if (selfFile) {
      // Paths take their listed form here, so that TreeRefusals can look them up against the keys
      // of the previous list.
      change.self = ListedPath(selfFile->relative);
      change.listed.push_back(*change.self);
    }
    for (const auto& file : files) {
      change.listed.push_back(ListedPath(file.relative));
    }
    std::vector<std::string> refusals = TreeRefusals(change);
    const auto signingRefusals = SigningRefusals(selfTrust, signing);
    refusals.insert(refusals.end(), signingRefusals.begin(), signingRefusals.end());
    // Both sets of reasons are gathered before throwing, so that the operator sees them together.
    if (!refusals.empty() && !options.force) {
      throw PublishRefusal(std::move(refusals));
    }
    summary.overridden = std::move(refusals);
  }

  fs::create_directories(outDir, error);
  if (error || !fs::is_directory(outDir)) {
    throw PublishError("cannot create output folder " + outDir.string() + ": " + error.message());
  }
  RemoveTemporaries(outDir);

  std::vector<Job> jobs;
  auto addJob = [&](const ClientFile& file) {
    Job job;
    job.file = file;
    job.target = outDir / (file.relative + ".bz2");
    job.listed.path = ListedPath(file.relative);
    job.listed.critical = MatchesAny(options.critical, file.relative);
    job.listed.once = MatchesAny(options.once, file.relative);
    if (previous) {
      if (const auto it = previous->byPath.find(job.listed.path); it != previous->byPath.end()) {
        job.previous = &it->second;
      }
    }
    jobs.push_back(std::move(job));
  };
  // The launcher goes in first, so that its result is found at jobs[0] when the entries are
  // collected.
  if (selfFile) {
    addJob(*selfFile);
  }
  for (const auto& file : files) {
    addJob(file);
  }

  PublishProgress total;
  total.filesTotal = jobs.size();
  for (const auto& job : jobs) {
    total.bytesTotal += job.file.size;
  }
  std::atomic<std::uint64_t> progress{0};
  std::atomic<std::size_t> done{0};
  std::mutex monitorMutex;
  std::condition_variable monitorWake;
  bool finished = false;
  std::jthread monitor;
  if (onProgress) {
    monitor = std::jthread([&] {
      // wait_for gives up the lock while it waits and holds it again during onProgress, so setting
      // `finished` waits for a running call to return. It returns true only once `finished` is
      // set, so a run that ends within the first 200 ms makes no call.
      std::unique_lock lock(monitorMutex);
      while (
          !monitorWake.wait_for(lock, std::chrono::milliseconds(200), [&] { return finished; })) {
        PublishProgress now = total;
        now.bytesDone = progress;
        now.filesDone = done;
        onProgress(now);
      }
    });
  }
  // hardware_concurrency may return 0 when the number is unknown, hence at least one.
  const unsigned threads =
      options.threads != 0 ? options.threads : std::max(1u, std::thread::hardware_concurrency());
  try {
    RunJobs(jobs, threads, progress, done);
  } catch (...) {
    {
      // Leaving this function destroys `monitor`, which joins its thread. That thread heeds only
      // `finished`, so without this step the join would never return.
      std::lock_guard lock(monitorMutex);
      finished = true;
    }
    monitorWake.notify_all();
    throw;
  }
  {
    std::lock_guard lock(monitorMutex);
    finished = true;
  }
  monitorWake.notify_all();
  // Joined here so that onProgress is not called any more once the list is being written. Without
  // a callback no thread was started and there is nothing to join.
  if (monitor.joinable()) {
    monitor.join();
  }

  ListEntries entries;
  std::size_t index = 0;
  if (selfFile) {
    entries.self = jobs[index++].listed;
  }
  for (; index < jobs.size(); ++index) {
    entries.files.push_back(jobs[index].listed);
  }
  for (const auto& job : jobs) {
    ++summary.files;
    summary.reused += job.reused ? 1 : 0;
    summary.bytesIn += job.file.size;
    summary.bytesOut += job.bytesOut;
  }

  // The timestamp moves only when the list's entries changed: a list that differs from the
  // previous one in its expiry alone keeps its timestamp, so that players' launchers skip the
  // full check of every file, as they do after any republish of unchanged files.
  if (options.timestamp) {
    summary.timestamp = *options.timestamp;
  } else if (previous && SameFiles(previous->entries, entries)) {
    summary.timestamp = previous->timestamp;
  } else {
    summary.timestamp = NowTimestamp();
    if (previous && previous->timestamp < kTimestampLimit) {
      // Keeps the timestamp rising when the clock lies behind the previous list: with 500 in that
      // list and a clock at 400, the new one gets 501.
      summary.timestamp = std::max(summary.timestamp, previous->timestamp + 1);
    }
  }
  // Also true for a first publish, which has no list to compare with.
  summary.timestampChanged = !previous || previous->timestamp != summary.timestamp;
  if (options.expiresDays) {
    // The 64-bit factor makes the whole product 64-bit: 30 days are 2592000 seconds, but 36500
    // days are 3153600000, more than a signed 32-bit number holds.
    summary.expires = SecondsSince1970() + std::int64_t{86400} * *options.expiresDays;
  }

  std::vector<std::uint8_t> php(kDownloadPhp.begin(), kDownloadPhp.end());
  try {
    const fs::path phpFile = outDir / "download.php";
    std::vector<std::uint8_t> existing;
    if (fs::exists(phpFile)) {
      existing = platform::ReadWholeFile(phpFile);
    }
    // An identical download.php is left alone, modification time included.
    if (existing != php) {
      platform::ReplaceFileAtomically(phpFile, php);
    }
    // Every .bz2 is complete and on disk before the list that names it appears.
    SyncFileSystem(outDir);
    const std::string list = FormatList(summary.timestamp, summary.expires, entries);
    const ServedList served = ServeList(outDir, list, previous, signing.keys);
    summary.listChanged = served.listChanged;
    summary.signatures = signing.keys.size();
    summary.carriedSignatures = served.carriedSignatures;
    summary.removedSignatureFile = served.removedSignatureFile;
    if (served.warning) {
      summary.warnings.push_back(*served.warning);
    }
  } catch (const platform::FileError& failure) {
    // Callers are promised PublishError, so file errors of the platform layer are turned into one.
    throw PublishError(failure.what());
  }

  // Streams of files the previous list named and the new one does not.
  if (previous) {
    // Built from the jobs and not from entries.files, so that the launcher's stream counts as
    // listed too.
    std::set<std::string> listed;
    for (const auto& job : jobs) {
      listed.insert(job.listed.path);
    }
    for (const auto& [path, entry] : previous->byPath) {
      if (listed.contains(path)) {
        continue;
      }
      std::string relative = path;
      std::replace(relative.begin(), relative.end(), '\\', '/');
      // Normalising resolves any ".." first: with /srv/out, the listed path "..\x" becomes
      // /srv/x.bz2, whose relative path "../x.bz2" fails the check below.
      const fs::path stale = (outDir / (relative + ".bz2")).lexically_normal();
      const auto inside = stale.lexically_relative(outDir);
      if (inside.empty() || *inside.begin() == ".." || !fs::is_regular_file(stale, error)) {
        continue;  // never touch anything outside the output folder
      }
      // Only a file that was really deleted is counted, and only then can its folders have become
      // empty.
      if (fs::remove(stale, error)) {
        ++summary.removed;
        RemoveEmptyParents(stale.parent_path(), outDir);
      }
    }
  }
  return summary;
}

}  // namespace publish
