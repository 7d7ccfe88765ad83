#include "engine/run/StreamWriter.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <map>
#include <thread>
#include <unordered_map>
#include <utility>

#include "engine/formats/DiskPath.h"
#include "engine/formats/Text.h"
#include "platform/Files.h"
#include "platform/TemporaryFiles.h"

namespace engine {
namespace {

// A "BZ_Error" box shows at most this much of the bytes that could not be decoded.
constexpr std::size_t kMaxShownBytes = 2048;

// A file or folder that the system would not make, write or read.
RunProblem FileFailed(std::u16string path, int code, std::u16string details) {
  RunProblem problem;
  problem.kind = RunProblem::Kind::FileFailed;
  problem.path = std::move(path);
  problem.code = code;
  problem.detail = std::move(details);
  return problem;
}

RunProblem DecoderFailed(std::u16string shown, int result, std::u16string details) {
  RunProblem problem;
  problem.kind = RunProblem::Kind::DecoderFailed;
  problem.path = std::move(shown);
  problem.code = result;
  problem.detail = std::move(details);
  return problem;
}

// What a failed system call means, for the details of its box.
std::u16string Reason(const std::string& what, const std::filesystem::path& path, int code) {
  return Utf8ToUtf16(what + " " + path.string() + ": " + std::strerror(code));
}

bool WriteAll(int fd, const char* data, std::size_t size) {
  while (size > 0) {
    const ssize_t wrote = ::write(fd, data, size);
    if (wrote < 0 && errno == EINTR) {
      continue;
    }
    if (wrote <= 0) {
      return false;
    }
    data += wrote;
    size -= static_cast<std::size_t>(wrote);
  }
  return true;
}

// A replaced file keeps its permissions; a new program or script (by its first bytes) becomes
// executable.
mode_t ModeFor(const std::filesystem::path& target, std::string_view head) {
  struct stat existing {};
  if (::stat(target.c_str(), &existing) == 0) {
    return existing.st_mode & 07777;
  }
  const bool program = head.starts_with(
                           "\x7F"
                           "ELF") ||
                       head.starts_with("#!");
  return program ? 0755 : 0644;
}

std::filesystem::path FolderOf(const std::filesystem::path& path) {
  return path.has_parent_path() ? path.parent_path() : std::filesystem::path(".");
}

}  // namespace

StreamWriter::StreamWriter(Options options, std::vector<File>& files, Events& events)
    : options_(std::move(options)),
      files_(files),
      events_(events),
      pipeline_({options_.decodeWorkers, options_.stop}),
      diskSpace_(nullptr) {}

StreamWriter::~StreamWriter() {
  Abandon();
  Discard();
}

std::int64_t StreamWriter::ConsumedOfCurrent() const {
  // The count outlives the stream's end, so the last file of a response shows as complete.
  return static_cast<std::int64_t>(pipeline_.ConsumedOfStream());
}

void StreamWriter::Begin(std::size_t first) {
  current_ = first;
  setUpPending_ = true;
  openAsFirst_ = true;
}

void StreamWriter::Resume(std::size_t at) {
  Abandon();
  current_ = at;
  setUpPending_ = true;
  openAsFirst_ = false;
}

void StreamWriter::Abandon() {
  if (fd_ >= 0) {
    ::close(std::exchange(fd_, -1));
    ::unlink(temporary_.c_str());
  }
  pipeline_.Reset();
}

bool StreamWriter::OpenTarget(bool first) {
  const File& entry = files_[current_];
  target_ = ClientPath(options_.clientFolder, entry.path);
  if (first && Utf16ToUtf8(entry.path) == options_.selfFileName.native()) {
    target_ += ".new";
  }
  fd_ = platform::CreateTemporaryBeside(target_, temporary_);
  if (fd_ < 0) {
    const int code = errno;
    events_.ShowProblem(
        FileFailed(entry.path, code, Reason("Cannot create a file beside", target_, code)));
    return false;
  }
  md5_.Reset();
  if (options_.checkSha256) {
    sha256_.Reset();
  }
  // The list's size bounds the stream; 0 says nothing (an old list without sizes).
  pipeline_.LimitStream(entry.size > 0 ? static_cast<std::uint64_t>(entry.size) : 0);
  writtenOfCurrent_ = 0;
  headSize_ = 0;
  // The free space is the disk's: files on the same disk share what was learnt of it.
  diskSpace_ =
      &diskSpaces_.try_emplace(DiskOf(FolderOf(target_)), options_.diskReserveBytes).first->second;
  events_.TargetOpened(entry, first);
  return true;
}

std::uint64_t StreamWriter::DiskOf(const std::filesystem::path& folder) {
  auto device = folderDisks_.find(folder.native());
  if (device == folderDisks_.end()) {
    device = folderDisks_.emplace(folder.native(), platform::FileSystemOf(folder)).first;
  }
  return device->second;
}

bool StreamWriter::WriteDecoded(const char* bytes, std::size_t count) {
  const File& entry = files_[current_];
  if (entry.decodedSize &&
      writtenOfCurrent_ + count > static_cast<std::uint64_t>(*entry.decodedSize)) {
    ReportTooLongContents();
    return false;
  }
  if (!diskSpace_->Allow(fd_, count)) {
    // The list's decoded size is the real figure; without it, what is known so far.
    const bool known = entry.decodedSize.has_value();
    const std::uint64_t needed =
        known ? static_cast<std::uint64_t>(*entry.decodedSize) : writtenOfCurrent_ + count;
    RunProblem problem;
    problem.kind = RunProblem::Kind::DiskFull;
    problem.path = entry.path;
    problem.figures = {needed, diskSpace_->LastFree(), diskSpace_->Reserve(), known};
    problem.detail = Utf8ToUtf16(target_.string() + ": " + std::to_string(diskSpace_->LastFree()) +
                                 " bytes free, " + std::to_string(diskSpace_->Reserve()) +
                                 " bytes kept free, " + std::to_string(needed) + " bytes needed");
    events_.ShowProblem(problem);
    Abandon();
    return false;
  }
  if (headSize_ < head_.size()) {
    const std::size_t more = std::min(head_.size() - headSize_, count);
    std::memcpy(head_.data() + headSize_, bytes, more);
    headSize_ += more;
  }
  const std::span decoded(reinterpret_cast<const std::uint8_t*>(bytes), count);
  md5_.Update(decoded);
  if (options_.checkSha256) {
    sha256_.Update(decoded);
  }
  if (!WriteAll(fd_, bytes, count)) {
    // Nothing more goes through a handle that failed; the target's old file stays.
    const int code = errno;
    events_.ShowProblem(FileFailed(entry.path, code, Reason("Cannot write", temporary_, code)));
    Abandon();
    return false;
  }
  writtenOfCurrent_ += count;
  return true;
}

bool StreamWriter::FinishTarget() {
  const Md5Digest md = md5_.Final();
  const int fd = std::exchange(fd_, -1);
  const File& entry = files_[current_];
  std::string mismatch;
  if (md != entry.hash) {
    mismatch = "The list gives the MD5 " + HexDigest(entry.hash) + ", the file that arrived has " +
               HexDigest(md) + "; the old file stays.";
  } else if (options_.checkSha256) {
    const Sha256Digest sha = sha256_.Final();
    if (!entry.sha256 || sha != *entry.sha256) {
      mismatch = "The list gives the SHA-256 " +
                 (entry.sha256 ? HexDigest(*entry.sha256) : std::string("(none)")) +
                 ", the file that arrived has " + HexDigest(sha) +
                 " (its MD5 matches); the old file stays.";
    }
  }
  if (!mismatch.empty()) {
    ::close(fd);
    ::unlink(temporary_.c_str());  // the old file (or none) stays in place
    RunProblem problem;
    problem.kind = RunProblem::Kind::DigestMismatch;
    problem.path = entry.path;
    problem.detail = Utf8ToUtf16(mismatch);
    events_.ShowProblem(problem);
    digestMismatch_ = true;
    return true;
  }
  bool ok = ::fchmod(fd, ModeFor(target_, {head_.data(), headSize_})) == 0;
  int code = ok ? 0 : errno;
  if (::close(fd) != 0 && ok) {
    ok = false;
    code = errno;
  }
  if (!ok) {
    ::unlink(temporary_.c_str());
    events_.ShowProblem(FileFailed(entry.path, code, Reason("Cannot finish", temporary_, code)));
    return false;
  }
  ready_.push_back({temporary_, target_, entry.path});
  return true;
}

bool StreamWriter::Commit() {
  flushFailed_ = false;
  if (ready_.empty()) {
    return true;
  }
  // The bytes first: one flush of each file system the files are on (a folder the player linked
  // to another disk is another file system). Only then the names, so that after a power loss a
  // file holds its old contents or the complete new ones, never an empty or partial file.
  std::map<std::uint64_t, std::filesystem::path> systems;
  for (const ReadyFile& file : ready_) {
    const auto folder = FolderOf(file.temporary);
    systems.emplace(DiskOf(folder), folder);
  }
  for (const auto& [device, folder] : systems) {
    if (const int code = platform::SyncFileSystemOf(folder); code != 0) {
      failedPath_ = ready_.front().listedPath;
      failedDetails_ = Reason("Cannot flush the disk holding", folder, code);
      flushFailed_ = true;
      events_.ShowProblem(FileFailed(Utf8ToUtf16(folder.string()), code,
                                     Reason("Cannot flush the disk holding", folder, code)));
      Discard();
      return false;
    }
  }
  const std::vector<int> codes = PutInPlace();
  std::size_t failure = ready_.size();
  std::filesystem::path folder;
  for (std::size_t i = 0; i < ready_.size(); ++i) {
    if (codes[i] != 0) {
      failure = std::min(failure, i);
      continue;
    }
    const ReadyFile& file = ready_[i];
    if (auto in = FolderOf(file.target); in.native() != folder.native()) {
      folder = std::move(in);
      changedFolders_.insert(folder.native());
    }
    lastFinished_ = file.target;
  }
  if (failure < ready_.size()) {
    const ReadyFile& file = ready_[failure];
    failedPath_ = file.listedPath;
    failedDetails_ = Reason("Cannot put in place", file.target, codes[failure]);
    const std::u16string boxDetails = failedDetails_;
    // What was put in place stays (each file is whole and checked); the ones that failed go.
    std::vector<ReadyFile> left;
    for (std::size_t i = 0; i < ready_.size(); ++i) {
      if (codes[i] != 0) {
        if (i != failure) {
          failedDetails_ += u"\n" + Reason("Cannot put in place", ready_[i].target, codes[i]);
        }
        left.push_back(std::move(ready_[i]));
      }
    }
    ready_ = std::move(left);
    Discard();
    events_.ShowProblem(FileFailed(failedPath_, codes[failure], boxDetails));
    return false;
  }
  ready_.clear();
  return true;
}

std::vector<int> StreamWriter::PutInPlace() const {
  // A rename locks the folder it is in, not the disk: a large batch goes in place on two
  // threads, each with folders of its own. A file that cannot be put in place (a folder stands
  // where it belongs) holds up no other: each file is whole and checked on its own.
  constexpr std::size_t kWorthASecondThread = 256;
  const std::size_t count = ready_.size();
  std::vector<int> codes(count, 0);
  std::vector<std::uint8_t> sideOf(count, 0);
  auto renameSide = [&](std::uint8_t side) {
    for (std::size_t i = 0; i < count; ++i) {
      if (sideOf[i] == side &&
          ::rename(ready_[i].temporary.c_str(), ready_[i].target.c_str()) != 0) {
        codes[i] = errno;
      }
    }
  };
  if (count < kWorthASecondThread || std::thread::hardware_concurrency() < 2) {
    renameSide(0);
    return codes;
  }
  // Each new folder goes to the side with fewer files so far.
  std::unordered_map<std::string, std::uint8_t> sides;
  std::array<std::size_t, 2> files{};
  for (std::size_t i = 0; i < count; ++i) {
    const auto [at, added] =
        sides.try_emplace(FolderOf(ready_[i].target).native(), files[0] <= files[1] ? 0 : 1);
    sideOf[i] = at->second;
    ++files[at->second];
  }
  {
    const std::jthread other([&] { renameSide(1); });
    renameSide(0);
  }
  return codes;
}

void StreamWriter::Discard() {
  for (const ReadyFile& file : ready_) {
    ::unlink(file.temporary.c_str());
  }
  ready_.clear();
}

bool StreamWriter::MakeNamesDurable() {
  std::map<std::uint64_t, std::filesystem::path> systems;
  for (const auto& text : changedFolders_) {
    const std::filesystem::path folder(text);
    systems.emplace(DiskOf(folder), folder);
  }
  for (const auto& [device, folder] : systems) {
    if (const int code = platform::SyncFileSystemOf(folder); code != 0) {
      events_.ShowProblem(FileFailed(Utf8ToUtf16(folder.string()), code,
                                     Reason("Cannot flush the disk holding", folder, code)));
      return false;
    }
  }
  changedFolders_.clear();
  return true;
}

void StreamWriter::AdvanceToNextEntry() {
  do {
    ++current_;
  } while ((files_[current_].current || files_[current_].skipped) && !files_[current_].end);
}

bool StreamWriter::ResponseComplete() const {
  return files_[current_].end || current_ >= responseEnd_;
}

void StreamWriter::ReportDamagedStream(bool surplus) {
  std::u16string shown;
  for (const std::uint8_t byte : pipeline_.BytesAtTrouble(kMaxShownBytes)) {
    shown.push_back(byte);
  }
  const bool pastSize = pipeline_.TroubleIsLimit();
  Abandon();
  const File& entry = files_[current_];
  std::u16string details;
  if (surplus) {
    details = u"Bytes arrived after the last stream of the answer.";
  } else if (pastSize) {
    details = u"The stream of " + entry.path + u" runs past the " +
              Utf8ToUtf16(std::to_string(entry.size)) +
              u" bytes the list gives as its size; nothing of it was kept.";
  } else {
    details = u"The stream of " + entry.path + u" is damaged (libbz2 result " +
              Utf8ToUtf16(std::to_string(decoderResult_)) + u").";
  }
  events_.ShowProblem(DecoderFailed(shown, decoderResult_, details));
}

void StreamWriter::ReportTooLongContents() {
  decoderResult_ = kDamagedResult;
  Abandon();
  const File& entry = files_[current_];
  events_.ShowProblem(
      DecoderFailed(entry.path, decoderResult_,
                    u"The stream of " + entry.path + u" decodes to more than the " +
                        Utf8ToUtf16(std::to_string(*entry.decodedSize)) +
                        u" bytes the list gives as its decoded size; nothing of it was kept."));
}

StreamWriter::Outcome StreamWriter::Write(const char* data, std::size_t size) {
  if (ResponseComplete()) {
    pipeline_.ExpectNoMoreStreams();  // the answer has carried what was asked of it
  } else if (setUpPending_ && fd_ < 0) {
    setUpPending_ = false;
    if (!OpenTarget(std::exchange(openAsFirst_, false))) {
      return {Result::Failed, 0};
    }
  }
  setUpPending_ = false;
  const std::uint64_t pushedBefore = pipeline_.Pushed();
  pipeline_.Push({reinterpret_cast<const std::uint8_t*>(data), size});
  return Drain(DecodePipeline::Wait::IfReady, size, pushedBefore);
}

StreamWriter::Outcome StreamWriter::Finish() {
  pipeline_.EndInput();
  const Outcome outcome = Drain(DecodePipeline::Wait::UntilDone, 0, pipeline_.Pushed());
  if (outcome.result == Result::Ok) {
    pipeline_.Reset();  // the next response begins with a stream of its own
  }
  return outcome;
}

StreamWriter::Outcome StreamWriter::Drain(DecodePipeline::Wait wait, std::size_t size,
                                          std::uint64_t pushedBefore) {
  // Of this call's bytes, those before the trouble were taken.
  auto taken = [&] {
    const std::uint64_t at = pipeline_.TroubleOffset();
    return static_cast<std::size_t>(
        at > pushedBefore ? std::min<std::uint64_t>(at - pushedBefore, size) : 0);
  };
  for (;;) {
    if (options_.stop.stop_requested()) {
      Abandon();
      return {Result::Failed, 0};
    }
    const DecodePipeline::Event event = pipeline_.Next(wait);
    switch (event) {
      case DecodePipeline::Event::NeedInput:
      case DecodePipeline::Event::InputEnded:
        return {Result::Ok, size};
      case DecodePipeline::Event::Data: {
        const auto piece = pipeline_.Piece();
        if (!WriteDecoded(reinterpret_cast<const char*>(piece.data()), piece.size())) {
          return {Result::Failed, 0};
        }
        continue;
      }
      case DecodePipeline::Event::StreamEnd:
        if (!FinishTarget()) {
          Abandon();
          return {Result::Failed, 0};
        }
        AdvanceToNextEntry();
        if (ResponseComplete()) {
          pipeline_.ExpectNoMoreStreams();  // any further byte is surplus and fails
          // The next response begins with the next entry's stream.
          setUpPending_ = !files_[current_].end;
          openAsFirst_ = false;
          continue;
        }
        if (!OpenTarget(false)) {
          Abandon();
          return {Result::Failed, 0};
        }
        continue;
      case DecodePipeline::Event::NotBzip2: {
        // Not a bzip2 stream where one should begin (an error page): forget the answer and keep
        // the empty target open, so that the request can be repeated from this entry.
        decoderResult_ = kNotBzip2Result;
        const std::size_t consumed = taken();
        pipeline_.Reset();
        return {Result::NotBzip2, consumed};
      }
      case DecodePipeline::Event::Damaged:
      case DecodePipeline::Event::Surplus: {
        decoderResult_ = pipeline_.LibraryResult();
        const std::size_t consumed = taken();
        ReportDamagedStream(event == DecodePipeline::Event::Surplus);
        return {Result::Failed, consumed};
      }
      case DecodePipeline::Event::Stopped:
        Abandon();
        return {Result::Failed, 0};
    }
  }
}

void StreamWriter::CreateTargetFolders() {
  std::set<std::u16string> folders;
  for (const File& entry : files_) {
    const auto cut = entry.path.find_last_of(u"\\:");
    if (cut == std::u16string::npos) {
      continue;
    }
    const std::u16string folder = entry.path.substr(0, cut + 1);
    for (std::size_t at = folder.find(u'\\'); at != std::u16string::npos;
         at = folder.find(u'\\', at + 1)) {
      folders.insert(folder.substr(0, at));
    }
  }
  for (const auto& folder : folders) {
    const std::filesystem::path disk = ClientPath(options_.clientFolder, folder);
    struct stat info {};
    if (::stat(disk.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
      continue;
    }
    if (::mkdir(disk.c_str(), 0755) != 0) {
      const int code = errno;
      events_.ShowProblem(FileFailed(folder, code, Reason("Cannot create the folder", disk, code)));
      continue;
    }
    changedFolders_.insert(FolderOf(disk).native());
  }
}

}  // namespace engine
