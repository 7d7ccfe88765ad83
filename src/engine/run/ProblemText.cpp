/*
 * Turns a problem into the text, caption, icon and details of a box. BoxOfOne words a single
 * problem by its kind, and BoxFor then rewrites the text or caption and the details when the
 * problem stands for several files. ShowProblem and RecordProblem both start from BoxFor, so what
 * is shown and what is recorded for a problem have the same wording. Nothing here keeps state.
 */
#include "engine/run/ProblemText.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "engine/formats/Text.h"

namespace engine {
namespace {

// The most held paths a summary's details name.
constexpr std::size_t kMostListed = 1000;

std::u16string Number(std::uint64_t value) {
  return Utf8ToUtf16(std::to_string(value));
}

// Rounds up to whole millions of bytes, so that a small need never reads as 0: 1 byte gives 1,
// 2,000,000 give 2 and 2,000,001 give 3. Testing the remainder, instead of adding 999,999 first,
// cannot overflow.
std::u16string Megabytes(std::uint64_t bytes) {
  return Number(bytes / 1000000 + (bytes % 1000000 != 0 ? 1 : 0));
}

ProblemBox BoxOfOne(const RunProblem& p, const MessageList& messages,
                    const std::u16string& applicationTitle) {
  using Kind = RunProblem::Kind;
  switch (p.kind) {
    case Kind::FailedTransfer:
      return {p.path, u"Unable to download...", DialogIcon::Error, p.detail};
    case Kind::DigestMismatch:
      return {u"Hashes mismatch!", p.path, DialogIcon::Error, p.detail};
    case Kind::FileFailed:
      return {p.path, Utf8ToUtf16(std::to_string(p.code)), DialogIcon::None, p.detail};
    case Kind::DecoderFailed:
      return {p.path, u"BZ_Error: " + Utf8ToUtf16(std::to_string(p.code)), DialogIcon::None,
              p.detail};
    case Kind::DiskTooSmall: {
      const auto& f = p.figures;
      // What is free beyond the reserve. The values are unsigned, so min keeps the difference from
      // wrapping: 500 MB free with 200 MB reserved leaves 300 MB, while 100 MB free with 200 MB
      // reserved leaves 0. With 300 MB usable and 1,000 MB needed, the text below asks for 700 MB
      // more.
      const std::uint64_t usable = f.free - std::min(f.free, f.reserve);
      return {u"The update needs " + Megabytes(f.needed) + u" MB on the disk that holds " + p.path +
                  u", which has " + Megabytes(f.free) + u" MB free, and the launcher keeps " +
                  Megabytes(f.reserve) + u" MB of it free. Free at least " +
                  Megabytes(f.needed - std::min(f.needed, usable)) +
                  u" MB more there, then start the launcher again.",
              u"Not enough disk space", DialogIcon::Error, p.detail};
    }
    // The needed size may be only a lower bound here; neededKnown then being false puts "more
    // than" before the figure.
    case Kind::DiskFull: {
      const auto& f = p.figures;
      return {p.path + u"\n\nThe disk holding this file has " + Megabytes(f.free) +
                  u" MB free, and the launcher keeps " + Megabytes(f.reserve) +
                  u" MB of it free. The file needs " + (f.neededKnown ? u"" : u"more than ") +
                  Megabytes(f.needed) +
                  u" MB. Free at least that much disk space, then start the launcher again.",
              u"Not enough disk space", DialogIcon::Error, p.detail};
    }
    case Kind::ListMalformed:
      return {p.message, u"Error in XML file!", DialogIcon::Error, p.detail};
    case Kind::ListRefused: {
      // For this kind the code is the number of a message, not a system error, and the text comes
      // from the message list.
      std::u16string text = MessageText(messages, static_cast<int>(p.code));
      if (const auto at = text.find(u"{date}"); at != std::u16string::npos) {
        // The 6 is the length of "{date}" and must change with it. Only the first one is replaced,
        // and a message without one stays as it is.
        text.replace(at, 6, p.message.empty() ? u"(unknown)" : p.message);
      }
      return {text, MessageText(messages, kMsgUpdateFailed), DialogIcon::Error, p.detail};
    }
    case Kind::ErrorReport:
      return {p.message, applicationTitle, DialogIcon::Error, p.detail};
    case Kind::ReplacedAgain:
      return {
          u"This launcher was just replaced by the one the update server lists, but its "
          u"digest still differs from the list's (" +
              p.message +
              u"). It is not replaced a second time; the files are brought up to date as "
              u"usual. If this happens on every start, tell the server's operator.",
          u"Warning", DialogIcon::Warning, p.detail};
    case Kind::GameFolderNotMade:
      return {u"Nie utworzono dla run_custom", u"", DialogIcon::Error, p.detail};
    case Kind::NameTooLong:
      return {u"Too long: \"" + p.message + u"\"", u"Warning", DialogIcon::Warning, p.detail};
    case Kind::AddressWithoutSlash:
      return {u"Address is not ending with \"/\"! (Did you use Skinwright?)", u"Error",
              DialogIcon::Error, p.detail};
    case Kind::FailedCheck:
      return {p.message + u" (" + p.path + u", line " + Number(static_cast<std::uint64_t>(p.code)) +
                  u")",
              u"Assertion failed", DialogIcon::Error, p.detail};
  }
  // Reached only by a kind that no case above handles; such a problem still gets a box with its
  // message.
  return {p.message, applicationTitle, DialogIcon::Error, p.detail};
}

}  // namespace

ProblemBox BoxFor(const RunProblem& problem, const MessageList& messages,
                  const std::u16string& applicationTitle) {
  ProblemBox box = BoxOfOne(problem, messages, applicationTitle);
  if (problem.morePaths.empty()) {
    return box;
  }
  // One box for several: the first path "and N more" where the path stands, every path in the
  // details (the support log has each with its reason).
  const std::size_t held = problem.morePaths.size() + 1;
  // With three files this reads as the first path "and 2 more". It replaces the whole caption of a
  // digest mismatch, whose path stands there, and the whole text of any other kind. Grouping
  // therefore suits kinds whose text is the bare path, as a longer explanation would be lost.
  const std::u16string named = problem.path + u" and " + Number(held - 1) + u" more";
  (problem.kind == RunProblem::Kind::DigestMismatch ? box.caption : box.text) = named;
  box.details = u"The same failure, for these " + Number(held) +
                u" files (the support log has each one with its reason):\n" + problem.path;
  // The first path is already in the details, hence i + 1: at most 999 more follow, which makes
  // 1,000 in all. Of 1,200 held files, 1,000 are named and the line after them says "and 200
  // more"; with exactly 1,000 that line is left out.
  for (std::size_t i = 0; i < problem.morePaths.size() && i + 1 < kMostListed; ++i) {
    box.details += u"\n" + problem.morePaths[i];
  }
  if (held > kMostListed) {
    box.details += u"\nand " + Number(held - kMostListed) + u" more";
  }
  return box;
}

void ShowProblem(Dialogs& dialogs, const RunProblem& problem, const MessageList& messages,
                 const std::u16string& applicationTitle) {
  const ProblemBox box = BoxFor(problem, messages, applicationTitle);
  dialogs.Show(box.text, box.caption, box.icon, box.details);
}

void RecordProblem(Dialogs& dialogs, const RunProblem& problem, const MessageList& messages,
                   const std::u16string& applicationTitle) {
  const ProblemBox box = BoxFor(problem, messages, applicationTitle);
  // The same box as ShowProblem builds, but handed over without its icon.
  dialogs.RecordHeldBox(box.text, box.caption, box.details);
}

}  // namespace engine
