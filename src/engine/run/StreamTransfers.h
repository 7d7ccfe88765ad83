#pragma once
// The requests whose answers carry bzip2 streams (the launcher's own new version, large files,
// batches): the answer's bytes go to the stream writer as they arrive, the run's state shows the
// file and the bytes, and an answer that holds no stream where one should begin is kept for the
// server's own words.

#include <cstdint>
#include <stop_token>
#include <string>

#include "engine/formats/UpdateList.h"
#include "engine/run/Clock.h"
#include "engine/run/RateMeter.h"
#include "engine/run/RunReport.h"
#include "engine/run/StreamWriter.h"
#include "engine/run/Transport.h"

namespace engine {

class StreamTransfers final : public StreamWriter::Events {
 public:
  // `clock` measures the speed the front end shows.
  StreamTransfers(Transport& transport, RunReport& report, const Clock& clock,
                  std::stop_token stop);

  // A phase of transfers begins: `total` compressed bytes to receive in all.
  void BeginPhase(std::int64_t total);

  // One request whose answer carries streams for `writer`; the request's sink is this object's.
  // False when the transfer failed, the rest did not decode, or the answer held no stream where
  // one should begin: Failure() then says why, with the server's own words (Answer()).
  bool Request(TransferRequest request, StreamWriter& writer);

  // Why the last request failed, for the failed-transfer report; a phase may put its own words.
  const std::u16string& Failure() const { return failure_; }
  void SetFailure(std::u16string failure) { failure_ = std::move(failure); }
  // The first bytes of the last answer when it held no stream, and its HTTP status.
  const std::string& Answer() const { return answer_; }
  long AnswerStatus() const { return answerStatus_; }

  // Stream writer events.
  void TargetOpened(const File& entry, bool first) override;
  void ShowProblem(const RunProblem& problem) override { report_.Box(problem); }

 private:
  // libcurl's write callback of a stream request, by another name: takes the answer's bytes.
  bool StreamWriteCallback(const char* data, std::size_t n);
  // Keeps the bytes of an answer that holds no stream, up to a cap; false once past it.
  bool KeepAnswer(const char* data, std::size_t n);
  void ReportDownloadProgress(std::int64_t n);
  void ShowStalledSpeed();  // the speed falls while no bytes arrive

  Transport& transport_;
  RunReport& report_;
  RateMeter meter_;
  std::stop_token stop_;
  StreamWriter* writer_ = nullptr;  // the writer of the request under way
  std::int64_t received_ = 0;
  std::int64_t totalSize_ = 0;
  Clock::TimePoint lastProgressApply_{};
  const Clock& clock_;
  bool keepingAnswer_ = false;
  std::string answer_;
  long answerStatus_ = 0;
  std::u16string failure_;
};

}  // namespace engine
