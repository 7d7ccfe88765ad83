#pragma once
// The run's side of signed update lists (a launcher that trusts keys): the signature file beside
// the list, and the refusal of a list such a launcher must not apply.

#include <string>
#include <vector>

#include "engine/formats/PublicKey.h"
#include "engine/formats/SignedList.h"
#include "engine/run/RunReport.h"
#include "engine/run/Transport.h"

namespace engine {

// The keys of which one must have signed the list, or why they could not be read (then every
// list is refused, since the operator meant lists to be signed).
struct TrustedSigners {
  const std::vector<PublicKey>& keys;
  const std::string& fault;

  bool Expected() const { return !keys.empty() || !fault.empty(); }
};

// Whether a trusted key signed the list's exact bytes (fetched from `listAddress`). When not, the
// refusal or the failed transfer has been reported and the end steps are done.
bool SignatureVouchesForList(const std::string& list, const std::string& listAddress,
                             const TrustedSigners& signers, Transport& transport,
                             RunReport& report);

// The refusal's box (its date filled in), the failed status and the end steps.
void RefuseList(const ListRefusal& refusal, const std::string& address, RunReport& report);

}  // namespace engine
