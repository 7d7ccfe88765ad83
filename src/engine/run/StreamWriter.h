#pragma once
// The stream writer: decodes the bzip2 streams of a response as they arrive (on every core,
// through the decode pipeline), hashes and writes each into a temporary beside its target, and
// moves a file into place only when its stream ended, its digest matched and its bytes are on the
// disk. A response may carry several streams back to back; the decoder's end of stream says where
// the next file begins, and the state carries over from one response of a download phase to the
// next.
//
// Finished files wait under their temporary names until the caller commits them (after each
// response): then one flush of each file system puts all their bytes on the disk, and only then
// do they get their names. Flushing file by file would cost a journal commit per file, which
// for thousands of small files takes many times longer than the download itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <stop_token>
#include <string>
#include <vector>

#include "engine/formats/Md5.h"
#include "engine/formats/Sha256.h"
#include "engine/formats/UpdateList.h"
#include "engine/run/DecodePipeline.h"
#include "engine/run/DiskSpace.h"
#include "engine/run/RunProblem.h"

namespace engine {

class StreamWriter {
 public:
  // What the writer tells the run as it goes.
  class Events {
   public:
    virtual ~Events() = default;
    // A target was opened for `entry`: the first of the phase, or the next stream of a response.
    virtual void TargetOpened(const File& entry, bool first) = 0;
    // Tells the player of a problem and returns once its box was closed.
    virtual void ShowProblem(const RunProblem& problem) = 0;
  };

  struct Options {
    std::filesystem::path clientFolder;
    // The running launcher's file name: a first target of that name is written as "<name>.new".
    std::filesystem::path selfFileName;
    std::uint64_t diskReserveBytes = 64u << 20;
    std::stop_token stop;
    unsigned decodeWorkers = 0;  // 0: one per core
    // Every file must also match its entry's SHA-256 (a signed list gives one for each).
    bool checkSha256 = false;
  };

  enum class Result {
    Ok,        // every byte taken
    NotBzip2,  // no bzip2 stream where one should begin: the target stays open and empty
    Failed,    // a damaged stream, surplus bytes, a file-system failure or a stop; told already
  };
  struct Outcome {
    Result result = Result::Ok;
    std::size_t consumed = 0;  // bytes of this call the decoder took before it stopped
  };
  // The decoder's word for a stream that is no bzip2 stream where one should begin.
  static constexpr int kNotBzip2Result = -5;
  // libbz2's word for a damaged stream, also given for a stream that runs past its listed sizes.
  static constexpr int kDamagedResult = -4;

  // `files` is the run's list of work, closed by the end sentinel; it must outlive the writer.
  StreamWriter(Options options, std::vector<File>& files, Events& events);
  ~StreamWriter();
  StreamWriter(const StreamWriter&) = delete;
  StreamWriter& operator=(const StreamWriter&) = delete;

  // Creates every folder the listed paths need, parents first. A folder that cannot be made is
  // reported by a box; the file below it then fails when its target is created.
  void CreateTargetFolders();

  // The streams of the next response begin with the entry at `first`; the first data opens its
  // target (with the launcher's ".new" rule).
  void Begin(std::size_t first);
  // The response under way carries the streams of the entries before `end` and nothing more:
  // once the last of them ended, any further byte is surplus. The next response's first data
  // then opens the next entry's target. (Without it, a response may run on into later entries.)
  void LimitResponse(std::size_t end) { responseEnd_ = end; }
  // Drops the open target (nothing of it was written yet, or it is given up) and continues at
  // the entry at `at`: the next response's first data opens its target.
  void Resume(std::size_t at);
  // Takes the next bytes of the response; what is decoded already is written at once.
  Outcome Write(const char* data, std::size_t size);
  // The response ended: waits for the rest of its bytes to be decoded and written. A fault
  // found only now is reported as by Write (with nothing of this call consumed).
  Outcome Finish();
  // Closes the open target, if any, and removes its temporary: the target's old file stays.
  void Abandon();
  // Puts every finished file in place: their bytes reach the disk first, then their names. A
  // file that cannot be put in place does not hold up the others: every other one goes in
  // place, then a box names the first failure and Commit returns false; FailedPath() then names
  // its entry and FailedDetails() says why (and which others failed).
  bool Commit();
  // Drops the finished files not yet in place (their temporaries go; the old files stay).
  void Discard();
  // Flushes the names given since the writer was made (files put in place, folders made), so
  // that nothing the run reports as done can be lost. Shows a box and returns false on failure.
  bool MakeNamesDurable();
  const std::u16string& FailedPath() const { return failedPath_; }
  const std::u16string& FailedDetails() const { return failedDetails_; }
  // The last Commit could not flush a disk: nothing of it went in place.
  bool FlushFailed() const { return flushFailed_; }

  std::size_t Current() const { return current_; }
  bool TargetOpen() const { return fd_ >= 0; }
  // Compressed bytes of the current file's stream taken so far.
  std::int64_t ConsumedOfCurrent() const;
  // The decoder's last result; a request that begins clears it.
  int DecoderResult() const { return decoderResult_; }
  void ClearDecoderResult() { decoderResult_ = 0; }
  // Some file of the phase failed its digest (and was not put in place).
  bool DigestMismatch() const { return digestMismatch_; }
  // Where the last complete file was put.
  const std::filesystem::path& LastFinished() const { return lastFinished_; }

 private:
  bool OpenTarget(bool first);
  Outcome Drain(DecodePipeline::Wait wait, std::size_t size, std::uint64_t pushedBefore);
  bool FinishTarget();  // false when the file could not be kept
  void AdvanceToNextEntry();
  bool WriteDecoded(const char* bytes, std::size_t count);
  void ReportDamagedStream(bool surplus);
  // The entry at current_ is past the response's last: it gets no stream of this response.
  bool ResponseComplete() const;
  // The stream decodes to more than the list's decoded size: reported like a damaged stream.
  void ReportTooLongContents();

  Options options_;
  std::vector<File>& files_;
  Events& events_;
  std::size_t current_ = 0;
  bool setUpPending_ = false;
  int fd_ = -1;
  DecodePipeline pipeline_;
  int decoderResult_ = 0;
  Md5 md5_;
  Sha256 sha256_;  // only with Options::checkSha256
  std::filesystem::path target_;
  std::filesystem::path temporary_;
  std::uint64_t writtenOfCurrent_ = 0;
  std::map<std::uint64_t, DiskSpace> diskSpaces_;  // by file system
  // The file system of a folder, by the folder's text: comparing path objects part by part cost
  // more than the writing in a batch of thousands of small files.
  std::map<std::filesystem::path::string_type, std::uint64_t> folderDisks_;
  // The file system of a folder, asked for once (a folder the player linked elsewhere may be on
  // another disk).
  std::uint64_t DiskOf(const std::filesystem::path& folder);
  DiskSpace* diskSpace_;        // the current target's
  std::array<char, 4> head_{};  // the current target's first bytes: is it a program?
  std::size_t headSize_ = 0;
  bool digestMismatch_ = false;
  struct ReadyFile {
    std::filesystem::path temporary;
    std::filesystem::path target;
    std::u16string listedPath;
  };
  std::vector<ReadyFile> ready_;  // finished, waiting for Commit
  // Renames the ready files; for each, 0 or the errno of its failed rename.
  std::vector<int> PutInPlace() const;
  std::filesystem::path lastFinished_;
  // Received a name: flushed at the end.
  std::set<std::filesystem::path::string_type> changedFolders_;
  std::u16string failedPath_;
  std::u16string failedDetails_;
  std::size_t responseEnd_ = static_cast<std::size_t>(-1);  // see LimitResponse
  bool openAsFirst_ = false;  // the pending target is the phase's first (".new" rule)
  bool flushFailed_ = false;
};

}  // namespace engine
