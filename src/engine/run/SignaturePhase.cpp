#include "engine/run/SignaturePhase.h"

#include <algorithm>
#include <span>

#include "engine/formats/ListSignatures.h"
#include "engine/formats/Messages.h"
#include "engine/formats/Text.h"

namespace engine {
namespace {

// The signature file beside the list: fetched, refused (there is none, or it is too large:
// `refusal` says which), or failed (the transfer failed: `failure` says why).
struct SignatureFetch {
  enum class Outcome { Fetched, Refused, Failed };
  Outcome outcome = Outcome::Failed;
  std::string file;
  std::string refusal;
  std::u16string failure;
};

SignatureFetch FetchSignatureFile(const std::string& address, Transport& transport) {
  SignatureFetch fetch;
  TransferRequest request;
  request.address = address;
  request.sink = [&fetch](const char* data, std::size_t n) {
    // One byte past the cap is enough to tell that the file is too large; the rest is not read.
    const std::size_t room = kMaxSignatureFileBytes + 1 - fetch.file.size();
    fetch.file.append(data, std::min(n, room));
    return n <= room;
  };
  const TransferResult result = transport.Perform(request);
  if (result.stopped) {
    return fetch;
  }
  if (fetch.file.size() > kMaxSignatureFileBytes) {
    fetch.outcome = SignatureFetch::Outcome::Refused;
    fetch.refusal = "the signature file at " + address + " is larger than " +
                    std::to_string(kMaxSignatureFileBytes / 1024) + " KiB";
    return fetch;
  }
  if (!result.completed) {
    fetch.failure = Utf8ToUtf16(result.Describe());
    return fetch;
  }
  if (result.status < 200 || result.status >= 300) {
    // No signature file (404) or any other error page: nothing vouches for the list.
    fetch.outcome = SignatureFetch::Outcome::Refused;
    fetch.refusal = "GET " + address + ": the server answered with HTTP status " +
                    std::to_string(result.status) + " instead of the signature file";
    return fetch;
  }
  fetch.outcome = SignatureFetch::Outcome::Fetched;
  return fetch;
}

}  // namespace

void RefuseList(const ListRefusal& refusal, const std::string& address, RunReport& report) {
  RunProblem problem;
  problem.kind = RunProblem::Kind::ListRefused;
  problem.code = refusal.message;
  if (refusal.expiredAt) {
    problem.message = Utf8ToUtf16(IsoUtcTime(*refusal.expiredAt));
  }
  problem.address = address;
  problem.detail = Utf8ToUtf16(refusal.details);
  report.Box(problem);
  report.ReportFailedRun();
  report.EndSteps();
}

bool SignatureVouchesForList(const std::string& list, const std::string& listAddress,
                             const TrustedSigners& signers, Transport& transport,
                             RunReport& report) {
  if (!signers.fault.empty()) {
    RefuseList({kMsgListNotSigned, std::nullopt, signers.fault}, listAddress, report);
    return false;
  }
  report.fields.phase = RunPhase::Signature;  // the list's status, bars and labels stay
  const std::string address = listAddress + ".sig";
  const SignatureFetch fetch = FetchSignatureFile(address, transport);
  switch (fetch.outcome) {
    case SignatureFetch::Outcome::Failed:
      if (!fetch.failure.empty()) {
        report.ReportFailedTransfer(u"", fetch.failure, address);
      }
      report.EndSteps();
      return false;
    case SignatureFetch::Outcome::Refused:
      RefuseList({kMsgListNotSigned, std::nullopt, fetch.refusal}, address, report);
      return false;
    case SignatureFetch::Outcome::Fetched:
      break;
  }
  const auto refusal =
      CheckListSignature(std::span(reinterpret_cast<const std::uint8_t*>(list.data()), list.size()),
                         fetch.file, signers.keys, address);
  if (refusal) {
    RefuseList(*refusal, address, report);
    return false;
  }
  return true;
}

}  // namespace engine
