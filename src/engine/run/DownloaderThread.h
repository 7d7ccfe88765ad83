#pragma once
// One update run: a worker thread that brings the client folder in line with the server's update
// list and reports to its front end only through its state (Fields, handed over by ApplyFields)
// and message boxes.
//
// The run's course (Execute) is in DownloaderThread.cpp; its pieces live beside it:
// Transfer.cpp (libcurl set-up, progress and the speed floor), StreamWriter (decoding into
// files), CheckFiles.cpp (local verification), DownloadPhase.cpp (requests), SelfReplace.cpp.

#include <atomic>
#include <chrono>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/formats/ListOrder.h"
#include "engine/formats/SignedList.h"
#include "engine/formats/UpdateList.h"
#include "engine/run/DownloadSettings.h"
#include "engine/run/Fields.h"
#include "engine/run/RunBoxes.h"
#include "engine/run/RunState.h"
#include "engine/run/StreamWriter.h"
#include "engine/run/Thread.h"
#include "engine/run/UiThread.h"
#include "engine/run/WindowCalls.h"

namespace engine {

struct CurlSession;

class TDownloaderThread : public TThread, private StreamWriter::Events {
 public:
  // Copies the settings; the run's state continues from what the front end shows. A base address
  // that does not end with "/" shows its box and ends the process with exit code 1. `ui` carries
  // every state the run applies to the user-interface thread.
  TDownloaderThread(ThreadStart start, std::int64_t* savedTimestampRef,
                    const DownloadSettings& settings, UiThread& ui);
  // Asks a running run to stop and waits for it, serving its calls to the user-interface
  // thread meanwhile. A stop takes effect within moments whatever the run is doing, and leaves
  // no temporary file behind.
  ~TDownloaderThread() override;

  // The launcher's own executable (default: the running one) and what starts its replacement
  // (default: replace this process with it, same arguments; false when that failed). Tests
  // point both elsewhere.
  void SetSelfExecutable(std::filesystem::path path) { selfExecutable_ = std::move(path); }
  void SetRestart(std::function<bool(const std::filesystem::path&)> restart) {
    restart_ = std::move(restart);
  }

  RunOutcome Outcome() const { return outcome_; }

 protected:
  void Execute() override;

 private:
  enum class SelfOutcome { Current, DownloadFailed, Replaced };

  // Reporting. Every wait for the window goes through Sync or Box, which keep the time it took
  // out of the speed floor's measure.
  void Sync(const std::function<void()>& fn);
  // Hands fn to the window without waiting for it, in order with Sync. Execute ends by waiting
  // for what it handed over, so no call outlives the run.
  void Post(std::function<void()> fn);
  // Tells the player of a problem and waits until its box was closed. The first that fails the
  // run is also the outcome's problem.
  void Box(const RunProblem& problem);
  // Hands the state to the front end without waiting for it (through Post).
  void ApplyFields();
  // The same, waiting until the front end has applied it.
  void SyncFields();
  // Status message `message` (negative: followed by `trailing`). A message the list does not
  // hold raises the list's index error here, on the run's thread.
  void ShowStatus(int message, const std::u16string& trailing = {});
  void ClearStatus();
  // A new stretch of the run: its bars and labels start anew.
  void EnterPhase(RunPhase phase);
  // The failed-transfer report; its details say what went wrong (the last transfer's failure
  // when none are given).
  void ReportFailedTransfer(const std::u16string& path, const std::u16string& details = {});
  void ReportFailedRun();  // status 3 after a failure that was explained already
  void EndSteps();

  // Stream writer events.
  void TargetOpened(const File& entry, bool first) override;
  void ShowProblem(const RunProblem& problem) override;

  // A listed path as the server is asked for it (UTF-8); one too long to be asked whole is
  // cut, and the player hears of it.
  std::string RequestName(const std::u16string& path);

  // Transfers.
  // The options of every request, on the run's handle (after it was reset for a request).
  void SetCommonOptions();
  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* run);
  static std::size_t ListWriteCallback(char* data, std::size_t size, std::size_t count, void* run);
  static std::size_t StreamWriteCallback(char* data, std::size_t size, std::size_t count,
                                         void* run);
  std::size_t WriteStream(const char* data, std::size_t n);
  void ReportDownloadProgress(std::int64_t n);
  void ShowStalledSpeed();  // the speed falls while no bytes arrive
  // Under a speed limit: counts `n` bytes that arrived and waits until the transfer's average is
  // back at the limit.
  void HoldToSpeedLimit(std::size_t n);
  // false on a failed transfer (also one that broke the speed floor or was stopped); rethrows a
  // callback's error.
  bool Perform();
  void DescribeFailure(int curlResult, bool tooSlow);
  // Before a transfer of streams: nothing is known of its answer yet.
  void BeginAnswer(StreamWriter& writer);
  // After it: the writer takes the rest of the answer. False when the transfer failed, the rest
  // did not decode, or the answer held no stream where one should begin (transferFailure_ then
  // says why, with the server's own words; answer_ holds them).
  bool FinishAnswer(StreamWriter& writer, bool ok, const char* method);
  // Keeps the bytes of an answer that holds no stream, up to a cap; 0 once past it.
  std::size_t KeepAnswer(const char* data, std::size_t n);
  std::int64_t Tick() const;
  StreamWriter::Options WriterOptions() const;

  // Signed lists (a launcher with trusted keys).
  enum class SignatureFetch { Fetched, Refused, Failed };
  bool Signed() const;  // the launcher trusts keys: lists must be signed
  static std::size_t SignatureWriteCallback(char* data, std::size_t size, std::size_t count,
                                            void* run);
  // The signature file beside the list at `url`. Refused: there is none, or it is too large
  // (signatureFailure_ says which); Failed: the transfer failed (transferFailure_ says why).
  SignatureFetch FetchSignatureFile();
  // True when a trusted key signed the list's exact bytes; otherwise the refusal or the failed
  // transfer has been reported and the end steps are done.
  bool SignatureVouchesForList(const std::string& list);
  // The refusal's box (its date filled in), the failed status and the end steps.
  void RefuseList(const ListRefusal& refusal);

  // Phases.
  void RemoveStaleTemporaries(const ParsedList& parsed) const;
  // Whether the disks can take the files about to be fetched (by their decoded sizes); when not,
  // the box says how much is needed on which disk, and the run has failed.
  bool RoomOnDisks(const std::vector<File>& entries);
  void CheckFiles(bool fullCheck);
  bool DownloadFiles();
  SelfOutcome ReplaceSelf(const SelfEntry& self);

  DownloadSettings settings;
  std::int64_t* savedTimestampRef;
  std::int64_t lastTick = 0;
  std::int64_t lastProgressApply_ = 0;  // Tick of the last apply of download progress
  std::int64_t nowTick = 0;
  std::int64_t tickFrequency = 0;
  std::string url;
  std::string body;
  std::int64_t received = 0;
  std::int64_t totalSize = 0;
  std::int64_t receivedAtLastTick = 0;
  Fields fields;
  StatusLine appliedStatus_;  // the status as the last apply handed it over

  UiThread& ui_;
  WindowCalls window_{ui_};  // every call of the run and its checkers to the window
  RunBoxes boxes_{StopToken(), window_, *settings.view};  // every box of the run and its checkers
  std::unique_ptr<CurlSession> curl_;                     // while Execute runs
  std::vector<File>* files_ = nullptr;                    // the list Execute works on
  StreamWriter* writer_ = nullptr;                        // the writer of the transfer under way
  std::exception_ptr callbackError_;  // an error raised inside a libcurl callback
  std::u16string transferFailure_;    // what went wrong in the last failed transfer
  // The answer of the last transfer of streams when it held no stream: its first bytes (the
  // server's words), and its HTTP status.
  bool keepingAnswer_ = false;
  std::string answer_;
  long answerStatus_ = 0;
  std::string signatureFile_;           // the signature file as it arrives
  std::string signatureFailure_;        // why there is no usable signature file
  std::chrono::nanoseconds uiWait_{0};  // time spent waiting for the window in this run
  // The transfer under way, for the speed limit: when it began, the window's wait by then, and
  // the bytes that arrived since.
  std::chrono::steady_clock::time_point transferStart_{};
  std::chrono::nanoseconds uiWaitAtTransferStart_{0};
  std::int64_t transferBytes_ = 0;
  std::filesystem::path selfExecutable_;
  std::function<bool(const std::filesystem::path&)> restart_;
  std::atomic<RunOutcome> outcome_{RunOutcome::Running};
};

}  // namespace engine
