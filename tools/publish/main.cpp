// launcher-publish: turns a client folder into what the update server serves.

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "FilesXml.h"
#include "ListSigning.h"
#include "Publish.h"
#include "PublishError.h"
#include "engine/formats/PublicKey.h"
#include "engine/formats/SigningKey.h"

namespace {

// The exit status for a command line that cannot be used. A keygen or publish that fails returns
// 1, so scripts can tell the two apart.
constexpr int kUsageError = 2;

// Decimal megabytes: 12,345,678 bytes give "12.3 MB". The largest 64-bit count needs 19
// characters, well within the buffer.
std::string Megabytes(std::uint64_t bytes) {
  char text[32];
  std::snprintf(text, sizeof text, "%.1f MB", static_cast<double>(bytes) / 1e6);
  return text;
}

// "2031-05-04 09:12:00 UTC".
std::string UtcDate(std::int64_t secondsSince1970) {
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm parts{};
  char text[40];
  // gmtime_r fails when the year does not fit its field, and strftime returns 0 when the text does
  // not fit the buffer. Either way the raw number is shown instead of a date.
  if (::gmtime_r(&time, &parts) == nullptr ||
      std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S UTC", &parts) == 0) {
    return std::to_string(secondsSince1970) + " seconds since 1970";
  }
  return text;
}

std::uint64_t ParseTimestamp(const std::string& text) {
  // Checked before std::stoull, which would accept leading spaces, a sign or "0x" and stop quietly
  // at the first other character. Sixteen hexadecimal digits are exactly 64 bits, so the
  // conversion cannot overflow; "1F" gives 31. ValidationError is a CLI::ParseError, so main
  // reports it like any other bad option.
  if (text.empty() || text.size() > 16 ||
      text.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) {
    throw CLI::ValidationError("--timestamp", "expected 1 to 16 hexadecimal digits, got " + text);
  }
  return std::stoull(text, nullptr, 16);
}

// launcher-publish keygen FILE: a new signing key, whose public half the operator gives to
// skinwright trust add.
int Keygen(int argc, char** argv) {
  CLI::App app{
      "launcher-publish keygen: writes a new Ed25519 signing key (PKCS#8 PEM, mode 0600) "
      "and prints its public key"};
  app.name("launcher-publish keygen");
  std::string file;
  app.add_option("FILE", file, "The new key file; an existing file is never replaced")->required();
  try {
    // Skips the program's own name, so that "keygen" takes the place of argv[0] and FILE becomes
    // the first argument.
    app.parse(argc - 1, argv + 1);
  } catch (const CLI::ParseError& error) {
    // exit prints the help or the error. It returns 0 for --help; the library's various error
    // codes are folded into kUsageError.
    const int code = app.exit(error);
    return code == 0 ? 0 : kUsageError;
  }
  const auto key = engine::WriteNewSigningKey(file);
  if (!key) {
    std::cerr << "launcher-publish keygen: " << key.Error() << "\n";
    return 1;
  }
  // The public key goes alone to stdout, so it can be piped or captured; the advice goes to
  // stderr.
  std::printf("%s\n", engine::PublicKeyText(key.Value()).c_str());
  std::fprintf(stderr,
               "Keep %s off the update server. Launchers trust it after: skinwright trust add "
               "LAUNCHER %s\n",
               file.c_str(), file.c_str());
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  // Tested before the options are parsed, since the parser below would take "keygen" for
  // CLIENT_DIR. A client folder of that name can still be given as "./keygen".
  if (argc >= 2 && std::string_view(argv[1]) == "keygen") {
    return Keygen(argc, argv);
  }
  CLI::App app{
      "launcher-publish: turns a client folder into files.xml, one .bz2 per file and "
      "download.php, ready for any web server"};
  publish::PublishOptions options;
  std::string client, out, self, timestamp;
  unsigned threads = 0;
  app.add_option("CLIENT_DIR", client, "The game client as players should have it")->required();
  app.add_option("OUT_DIR", out, "Folder the web server serves below the base address")->required();
  app.add_option("--self", self, "The launcher's file name in CLIENT_DIR (listed as self entry)");
  app.add_option("--critical", options.critical,
                 "Pattern (fnmatch, \"/\" between folders) of files verified on every start")
      ->take_all();
  app.add_option("--once", options.once,
                 "Pattern of files installed once and never replaced (settings the player edits)")
      ->take_all();
  app.add_option("--timestamp", timestamp,
                 "List timestamp, 16 hexadecimal digits (default: "
                 "newer than the last publish when anything changed)");
  app.add_option("--threads", threads, "Compression threads (default: one per processor)");
  std::vector<std::string> signKeys;
  // expected(1) lets each --sign-key take a single value, so a folder written after it is not
  // swallowed as another key. take_all keeps the values of repeated options.
  app.add_option("--sign-key", signKeys,
                 "Ed25519 private key (PEM) that signs the list into files.xml.sig; repeat for "
                 "more keys. Without it no files.xml.sig is written")
      ->expected(1)
      ->take_all();
  app.add_option("--expires", options.expiresDays,
                 "Launchers that check signatures refuse the list this many days later")
      ->check(CLI::Range(1u, publish::kMaxExpiresDays));
  app.add_flag("--force", options.force,
               "Publish even what would break every player: an empty client folder, one that "
               "removes more than half of the published files or drops the --self launcher, an "
               "output folder that holds no published tree, signing that the --self launcher's "
               "trusted keys do not match");
  app.footer(
      "Example:\n  launcher-publish ./client /var/www/updates --self launcher "
      "--critical 'bin/*' --once 'config/*.ini' --sign-key publisher.pem --expires 30\n"
      "A new signing key:\n  launcher-publish keygen publisher.pem");
  // ParseTimestamp runs inside this try so that a malformed timestamp ends in the usage error too.
  try {
    app.parse(argc, argv);
    if (!timestamp.empty()) {
      options.timestamp = ParseTimestamp(timestamp);
    }
  } catch (const CLI::ParseError& error) {
    const int code = app.exit(error);
    return code == 0 ? 0 : kUsageError;
  }
  options.clientDir = client;
  options.outDir = out;
  // The string is empty when --self is absent; options.self then stays unset, which stands for a
  // publish without a launcher.
  if (!self.empty()) {
    options.self = self;
  }
  options.threads = threads;
  options.signKeys.assign(signKeys.begin(), signKeys.end());

  // Progress is drawn only on a terminal, which keeps control sequences out of a log that stderr
  // is redirected to.
  const bool terminal = ::isatty(STDERR_FILENO) != 0;
  const auto started = std::chrono::steady_clock::now();
  try {
    const auto summary = publish::Publish(options, [&](const publish::PublishProgress& p) {
      // The carriage return goes back to the start of the line and the escape sequence clears it,
      // so a shorter text leaves no remains of a longer one. No newline follows, hence the flush.
      if (terminal) {
        std::fprintf(stderr, "\r\033[Kpublishing: %zu/%zu files, %s of %s", p.filesDone,
                     p.filesTotal, Megabytes(p.bytesDone).c_str(), Megabytes(p.bytesTotal).c_str());
        std::fflush(stderr);
      }
    });
    // Clears the last progress text, or the summary would start on the same terminal line.
    if (terminal) {
      std::fprintf(stderr, "\r\033[K");
    }
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    std::printf("Published %zu files: %s in, %s out, %zu reused, %zu removed, %.1f s\n",
                summary.files, Megabytes(summary.bytesIn).c_str(),
                Megabytes(summary.bytesOut).c_str(), summary.reused, summary.removed, seconds);
    std::printf("Timestamp %s (%s)\n", publish::FormatTimestamp(summary.timestamp).c_str(),
                summary.timestampChanged ? "new" : "unchanged: players skip the full check");
    // Reads options.expiresDays without testing it, so Publish may set summary.expires only when
    // --expires was given.
    if (summary.expires) {
      std::printf("Expires %s (in %u days)\n", UtcDate(*summary.expires).c_str(),
                  *options.expiresDays);
    }
    // Zero signatures means an unsigned list and prints nothing. Carried lines are counted apart
    // from the keys: two keys and a signature file of three lines give "2 keys" and "1 signature".
    if (summary.signatures > 0) {
      std::printf("Signed by %zu %s in files.xml.sig; %zu %s for the previous list kept\n",
                  summary.signatures, summary.signatures == 1 ? "key" : "keys",
                  summary.carriedSignatures,
                  summary.carriedSignatures == 1 ? "signature" : "signatures");
    }
    // This note, the warnings and the overridden refusals go to stderr, so stdout holds just the
    // summary. None of them changes the exit status, which stays 0.
    if (summary.removedSignatureFile) {
      std::cerr << "launcher-publish: removed " << (options.outDir / "files.xml.sig").string()
                << ": it signed an earlier list, not this unsigned one; launchers that trust a key "
                   "refuse an unsigned list (publish with --sign-key to sign it)\n";
    }
    for (const auto& warning : summary.warnings) {
      std::cerr << "launcher-publish: warning: " << warning << "\n";
    }
    for (const auto& refusal : summary.overridden) {
      std::cerr << "launcher-publish: --force overrode the refusal: " << refusal << "\n";
    }
  } catch (const publish::PublishRefusal& refusal) {
    // A refusal carries a list of reasons, so the operator sees them together instead of one per
    // attempt.
    for (const auto& reason : refusal.Reasons()) {
      std::cerr << "launcher-publish: refused: " << reason << "\n";
    }
    std::cerr << "Nothing in " << options.outDir.string()
              << " was changed. --force publishes anyway.\n";
    // A key that others may read is worth mending whatever else stopped the publish.
    for (const auto& key : options.signKeys) {
      // Publish threw, so there is no summary to bring warnings along; the key files are looked at
      // here instead.
      if (const auto warning = publish::OpenKeyFileWarning(key)) {
        std::cerr << "launcher-publish: warning: " << *warning << "\n";
      }
    }
    return 1;
  } catch (const publish::PublishError& error) {
    // The failure may have come in the middle of the progress display, whose text would otherwise
    // run into the message.
    if (terminal) {
      std::fprintf(stderr, "\r\033[K");
    }
    std::cerr << "launcher-publish: " << error.what() << "\n";
    std::error_code ignored;
    const auto list = options.outDir / "files.xml";
    // A first publish has no earlier list, so nothing is said about one. The error_code overload
    // keeps a failed lookup from throwing out of this handler.
    if (std::filesystem::exists(list, ignored)) {
      std::cerr << "The previous " << list.string()
                << " was left in place: players still get that list.\n";
    }
    return 1;
  }
  return 0;
}
