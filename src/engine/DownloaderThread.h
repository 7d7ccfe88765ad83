#pragma once
// One update run: a worker thread that brings the client folder in line with the server's update
// list and reports to the window only through Fields, the apply steps and message boxes.
//
// The run's course (Execute) is in DownloaderThread.cpp; its pieces live beside it:
// Transfer.cpp (libcurl set-up and progress), StreamWriter.cpp (decoding into files),
// CheckFiles.cpp (local verification), DownloadPhase.cpp (requests), SelfReplace.cpp.

#include <bzlib.h>
#include <curl/curl.h>

#include <atomic>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/Controls.h"
#include "engine/DownloadSettings.h"
#include "engine/Fields.h"
#include "engine/ListOrder.h"
#include "engine/Md5.h"
#include "engine/Thread.h"
#include "engine/UiThread.h"
#include "engine/UpdateList.h"

namespace engine {

// The caption of the application's standard error report.
inline constexpr const char16_t* kApplicationTitle = u"Orvane Quillmoor";

class TDownloaderThread : public TThread {
 public:
  // Copies the settings. A base address that does not end with "/" shows its box and ends the
  // process with exit code 1. `ui` carries every control change to the user-interface thread.
  TDownloaderThread(bool createSuspended, std::int64_t* savedTimestampRef,
                    Taskbar* const* taskbarRef, const DownloadSettings& settings, UiThread& ui);
  // Asks a running run to stop and waits for it, serving its calls to the user-interface
  // thread meanwhile.
  ~TDownloaderThread() override;

  // The launcher's own executable (default: the running one) and what starts its replacement
  // (default: replace this process with it, same arguments; false when that failed). Tests
  // point both elsewhere.
  void SetSelfExecutable(std::filesystem::path path) { selfExecutable_ = std::move(path); }
  void SetRestart(std::function<bool(const std::filesystem::path&)> restart) {
    restart_ = std::move(restart);
  }

  // True once the run has passed its end steps (a run stopped by an error never does).
  bool Completed() const { return completed_; }

 protected:
  void Execute() override;

 private:
  enum class SelfOutcome { Current, DownloadFailed, Replaced };

  // Reporting.
  void ApplyFields();
  void ApplyButtons();
  void Apply();  // ApplyFields through Synchronize
  void ShowStatus(int message, const std::u16string& trailing = {});
  void ClearStatus();
  void ReportFailedTransfer();
  void SetLabelsVisible(bool download, bool speed);
  void SetTaskbarState(Taskbar::State state);
  void EndSteps();

  // Transfers.
  void SetCommonOptions(CURL* handle);
  static std::size_t HeaderCallback(char* data, std::size_t size, std::size_t count, void* run);
  static std::size_t ListWriteCallback(char* data, std::size_t size, std::size_t count, void* run);
  static std::size_t StreamWriteCallback(char* data, std::size_t size, std::size_t count,
                                         void* run);
  void ReportDownloadProgress(std::int64_t n);
  bool Perform(CURL* handle);  // false on a failed transfer; rethrows a callback's error
  std::int64_t Tick() const;

  // Stream writer.
  std::size_t WriteStream(const char* data, std::size_t n);
  enum class Finish { Done, Mismatch, Failed };
  bool OpenTarget(bool firstTarget, int checkLine);
  Finish FinishTarget();  // closes, compares the digest, moves into place
  void AbandonTarget();
  void CreateTargetFolders();

  // Phases.
  void CheckFiles(bool fullCheck);
  bool DownloadFiles();
  SelfOutcome ReplaceSelf(const SelfEntry& self);

  DownloadSettings settings;
  std::int64_t* savedTimestampRef;
  Taskbar* const* taskbarRef;
  std::int64_t lastTick = 0;
  std::int64_t nowTick = 0;
  std::int64_t tickFrequency = 0;
  bool buttonsEnabled = false;
  std::size_t current = kNone;
  int bzResult = 0;
  int file = -1;
  std::string url;
  std::string body;
  std::int64_t received = 0;
  std::int64_t totalSize = 0;
  std::int64_t receivedAtLastTick = 0;
  Fields fields;

  static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

  UiThread& ui_;
  CURL* easyHandle_ = nullptr;
  bz_stream strm_{};
  Md5 md5_;
  std::vector<File>* files_ = nullptr;      // the list Execute works on
  std::filesystem::path target_;            // where the file being written goes
  std::filesystem::path temporary_;         // where it is written until its digest matched
  bool digestMismatch_ = false;             // some file of this run failed its digest
  std::optional<std::int32_t> pendingTag_;  // reaches lblStatus with the next apply
  int statusMessage_ = 0;                   // message the status text came from (Tag), 0 none
  std::u16string statusTrailing_;
  std::int64_t totalMaxShown_ = 0;    // total bar's maximum as last applied
  std::exception_ptr callbackError_;  // an error raised inside a libcurl callback
  std::filesystem::path selfExecutable_;
  std::function<bool(const std::filesystem::path&)> restart_;
  std::filesystem::path finishedTarget_;  // where the writer put the last complete file
  std::atomic<bool> completed_{false};
};

}  // namespace engine
