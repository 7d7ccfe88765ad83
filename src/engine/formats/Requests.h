#pragma once
// The request forms the update server answers: the address of one file's stream, and the body
// of a batch request to download.php.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace engine {

// libcurl's percent-encoding: every byte other than an ASCII letter, a digit, "-", ".", "_" or
// "~" becomes "%" and two upper-case hexadecimal digits.
std::string PercentEncode(std::string_view bytes);
// The length PercentEncode gives, without building the text.
std::size_t PercentEncodedLength(std::string_view bytes);

// A file fetched by its own request: baseUrl + the UTF-8 path with "\" turned into "/",
// percent-encoded, + ".bz2"; "%2F" then turns back into "/". bin\a b.dat gives
// <base>bin/a%20b.dat.bz2.
std::string LargeFileUrl(std::string_view baseUrlUtf8, std::string_view pathUtf8);

// The launcher's own file: as above, but "/" stays encoded (the path names a file in the
// launcher's folder and has no folder part).
std::string SelfFileUrl(std::string_view baseUrlUtf8, std::string_view pathUtf8);

// The batch list: each UTF-8 path (backslashes kept) + ".bz2", separated by ";".
std::string BatchList(const std::vector<std::string>& pathsUtf8);

// The body of a batch request: "files=" + the percent-encoded batch list.
std::string BatchBody(const std::vector<std::string>& pathsUtf8);

// The name download.php's refusal of a batch names, as it was asked for ("dir\\b.dat.bz2"): its
// answer then reads 'Refused "NAME": reason.' and carries no stream. Nothing when the answer is
// no such refusal.
std::optional<std::string> RefusedBatchName(std::string_view answer);

}  // namespace engine
