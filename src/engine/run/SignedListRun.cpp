// The run's side of signed update lists: fetching the signature file beside the list, and
// refusing a list that a launcher with trusted keys must not apply.

#include <algorithm>

#include "engine/formats/ListSignatures.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"
#include "engine/formats/TrustedKeys.h"
#include "engine/run/CurlSession.h"
#include "engine/run/DownloaderThread.h"

namespace engine {

bool TDownloaderThread::Signed() const {
  return !settings.trustedKeys.empty() || !settings.trustedKeysFault.empty();
}

std::size_t TDownloaderThread::SignatureWriteCallback(char* data, std::size_t size,
                                                      std::size_t count, void* user) {
  auto* run = static_cast<TDownloaderThread*>(user);
  const std::size_t n = size * count;
  if (run->Terminated()) {
    return 0;
  }
  // One byte past the cap is enough to tell that the file is too large; the rest is not read.
  const std::size_t room = kMaxSignatureFileBytes + 1 - run->signatureFile_.size();
  run->signatureFile_.append(data, std::min(n, room));
  return n <= room ? n : 0;
}

TDownloaderThread::SignatureFetch TDownloaderThread::FetchSignatureFile() {
  fields.phase = RunPhase::Signature;  // the list's status, bars and labels stay
  url += ".sig";
  signatureFile_.clear();
  SetCommonOptions();
  curl_easy_setopt(curl_->easy(), CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl_->easy(), CURLOPT_WRITEDATA, this);
  curl_easy_setopt(curl_->easy(), CURLOPT_WRITEFUNCTION,
                   &TDownloaderThread::SignatureWriteCallback);
  lastTick = Tick();
  const bool fetched = Perform();
  long status = 0;
  curl_easy_getinfo(curl_->easy(), CURLINFO_RESPONSE_CODE, &status);
  curl_easy_reset(curl_->easy());
  if (Terminated()) {
    return SignatureFetch::Failed;
  }
  if (signatureFile_.size() > kMaxSignatureFileBytes) {
    signatureFailure_ = "the signature file at " + url + " is larger than " +
                        std::to_string(kMaxSignatureFileBytes / 1024) + " KiB";
    return SignatureFetch::Refused;
  }
  if (!fetched) {
    return SignatureFetch::Failed;
  }
  if (status < 200 || status >= 300) {
    // No signature file (404) or any other error page: nothing vouches for the list.
    signatureFailure_ = "GET " + url + ": the server answered with HTTP status " +
                        std::to_string(status) + " instead of the signature file";
    return SignatureFetch::Refused;
  }
  return SignatureFetch::Fetched;
}

void TDownloaderThread::RefuseList(const ListRefusal& refusal) {
  RunProblem problem;
  problem.kind = RunProblem::Kind::ListRefused;
  problem.code = refusal.message;
  if (refusal.expiredAt) {
    problem.message = Utf8ToUtf16(IsoUtcTime(*refusal.expiredAt));
  }
  problem.address = url;
  problem.detail = Utf8ToUtf16(refusal.details);
  Box(problem);
  ReportFailedRun();
  EndSteps();
}

bool TDownloaderThread::SignatureVouchesForList(const std::string& list) {
  if (!settings.trustedKeysFault.empty()) {
    RefuseList({kMsgListNotSigned, std::nullopt, settings.trustedKeysFault});
    return false;
  }
  const std::string listUrl = url;
  signatureFailure_.clear();
  switch (FetchSignatureFile()) {
    case SignatureFetch::Failed:
      if (!Terminated()) {
        ReportFailedTransfer(u"");
      }
      EndSteps();
      return false;
    case SignatureFetch::Refused:
      RefuseList({kMsgListNotSigned, std::nullopt, signatureFailure_});
      return false;
    case SignatureFetch::Fetched:
      break;
  }
  const auto refusal =
      CheckListSignature(std::span(reinterpret_cast<const std::uint8_t*>(list.data()), list.size()),
                         signatureFile_, settings.trustedKeys, url);
  signatureFile_ = std::string();
  if (refusal) {
    RefuseList(*refusal);
    return false;
  }
  url = listUrl;
  return true;
}

}  // namespace engine
