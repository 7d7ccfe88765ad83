#include "engine/run/StreamTransfers.h"

#include <algorithm>
#include <cctype>

#include "engine/formats/DiskPath.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"

namespace engine {
namespace {

// Progress alone reaches the front end at most this often. A fast download brings hundreds of
// reads a second, which look no different to the player at 25 a second but cost the decoding
// cores their time. A new file's status and a new speed are never held back.
constexpr Clock::Duration kProgressApplyInterval = std::chrono::milliseconds(40);

// What is kept of an answer that holds no stream: enough for the server's own words (a refusal
// names the file), never a whole error page.
constexpr std::size_t kMostAnswerBytes = 4096;
// What the details show of those words.
constexpr std::size_t kMostShownAnswerBytes = 512;

// Why an answer failed when its bytes arrived but the writer could not take them.
std::string WriterFailure(bool notBzip2) {
  return notBzip2 ? "the answer holds no bzip2 stream where the next file should begin"
                  : "the answer could not be decoded or written (see the box before)";
}

}  // namespace

StreamTransfers::StreamTransfers(Transport& transport, RunReport& report, const Clock& clock,
                                 std::stop_token stop)
    : transport_(transport),
      report_(report),
      meter_(clock),
      stop_(std::move(stop)),
      clock_(clock) {}

void StreamTransfers::BeginPhase(std::int64_t total) {
  received_ = 0;
  totalSize_ = total;
  meter_.Restart();
}

bool StreamTransfers::Request(TransferRequest request, StreamWriter& writer) {
  writer.ClearDecoderResult();
  writer_ = &writer;
  keepingAnswer_ = false;
  answer_.clear();
  answerStatus_ = 0;
  request.sink = [this](const char* data, std::size_t n) { return StreamWriteCallback(data, n); };
  request.waiting = [this] { ShowStalledSpeed(); };
  TransferResult result;
  try {
    result = transport_.Perform(request);
  } catch (...) {
    writer_ = nullptr;
    throw;
  }
  writer_ = nullptr;
  // What the decoder still holds of the answer is written before anything is decided: a file
  // whose stream arrived whole stays even when the connection failed after it.
  if (stop_.stop_requested()) {
    return false;
  }
  answerStatus_ = result.status;
  if (keepingAnswer_) {
    // No stream where one should begin: the server's words say why.
    writer.Finish();
    std::string words = answer_.substr(0, kMostShownAnswerBytes);
    while (!words.empty() && std::isspace(static_cast<unsigned char>(words.back()))) {
      words.pop_back();
    }
    if (answer_.size() > kMostShownAnswerBytes) {
      words += "...";
    }
    failure_ =
        Utf8ToUtf16(result.Describe(WriterFailure(true)) + "; the server answered: " + words);
    return false;
  }
  if (!result.completed) {
    // A write the writer refused: its decoder says why.
    failure_ =
        Utf8ToUtf16(result.refused ? result.Describe(WriterFailure(writer.DecoderResult() ==
                                                                   StreamWriter::kNotBzip2Result))
                                   : result.Describe());
    writer.Finish();
    return false;
  }
  const StreamWriter::Outcome outcome = writer.Finish();
  if (outcome.result != StreamWriter::Result::Ok) {
    result.status = 0;  // the status is no part of this failure
    failure_ = Utf8ToUtf16(
        result.Describe(WriterFailure(outcome.result == StreamWriter::Result::NotBzip2)));
    return false;
  }
  return true;
}

bool StreamTransfers::KeepAnswer(const char* data, std::size_t n) {
  const std::size_t room = kMostAnswerBytes - std::min(kMostAnswerBytes, answer_.size());
  answer_.append(data, std::min(n, room));
  return n <= room;  // enough of it: the rest is not read
}

bool StreamTransfers::StreamWriteCallback(const char* data, std::size_t n) {
  if (keepingAnswer_) {
    return KeepAnswer(data, n);
  }
  const StreamWriter::Outcome outcome = writer_->Write(data, n);
  if (outcome.result == StreamWriter::Result::NotBzip2) {
    received_ += static_cast<std::int64_t>(outcome.consumed);
    // The rest is kept for the server's words; the writer stays at the entry.
    keepingAnswer_ = true;
    return KeepAnswer(data + outcome.consumed, n - outcome.consumed);
  }
  if (outcome.result != StreamWriter::Result::Ok) {
    return false;
  }
  ReportDownloadProgress(static_cast<std::int64_t>(n));
  return true;
}

void StreamTransfers::TargetOpened(const File& entry, bool first) {
  report_.ShowStatus(-kMsgDownloading, DisplayPath(entry.path));
  report_.fields.SetFilePosition(0).SetFileMax(entry.size);
  if (first) {
    report_.fields.progressShown = true;
    report_.fields.rate.reset();
    report_.ApplyFields();
  }
  // Otherwise applied with the progress report at the end of the write call.
}

void StreamTransfers::ShowStalledSpeed() {
  // The speed is otherwise shown as bytes arrive: while none do, it would keep the last rate.
  if (writer_ == nullptr || !meter_.Due()) {
    return;
  }
  ReportDownloadProgress(0);
}

void StreamTransfers::ReportDownloadProgress(std::int64_t n) {
  Fields& fields = report_.fields;
  received_ += n;
  fields.SetTotalPosition(received_).SetFilePosition(writer_->ConsumedOfCurrent());
  fields.bytes = Count{received_, totalSize_};
  if (fields.phase == RunPhase::Download) {
    fields.files.done = static_cast<std::int64_t>(writer_->Current());
  }
  const std::optional<double> rate = meter_.Sample(received_);
  if (rate) {
    fields.rate = rate;
  }
  const Clock::TimePoint now = clock_.Now();
  if (!rate && !report_.StatusChangedSinceApply() &&
      now - lastProgressApply_ < kProgressApplyInterval) {
    return;  // the next apply takes these fields along
  }
  lastProgressApply_ = now;
  report_.ApplyFields();
}

}  // namespace engine
