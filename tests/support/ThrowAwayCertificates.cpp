/*
 * Runs the openssl program to build a small certificate authority in one folder, then four server
 * certificates over a single shared key. The constructor does all the work: it writes the
 * configuration, database and extension files, makes the authority and the server's signing
 * request, and signs that request three times with different names or dates, while the fourth
 * certificate is signed by the server key itself. Order matters, since the openssl calls read
 * files that earlier steps wrote. The accessors afterwards just compute paths in the folder.
 */
#include "support/ThrowAwayCertificates.h"

#include <stdexcept>
#include <string>
#include <vector>

#include "support/RunProcess.h"
#include "support/TempDir.h"

namespace testing_support {
namespace fs = std::filesystem;
namespace {

// Takes the arguments by value so that the program name can be put in front; from then on
// arguments[1] is the subcommand, such as "req", which the error names. A non-zero exit throws, so
// the constructor stops at the first step that fails.
void OpenSsl(std::vector<std::string> arguments) {
  arguments.insert(arguments.begin(), "openssl");
  const ProcessResult result = RunProcess(arguments);
  if (result.exitCode != 0) {
    throw std::runtime_error("openssl " + arguments[1] + " failed (" + result.err +
                             "); is the Debian package openssl installed?");
  }
}

// `openssl ca` signs with dates of the caller's choosing and keeps its records in `folder`
// (paths absolute: it reads relative ones from the working folder).
std::string AuthorityConfiguration(const fs::path& folder) {
  // "unique_subject = no" lets the authority sign the same subject again: the trusted and the
  // expired certificate both carry /CN=localhost.
  return "[ca]\ndefault_ca = throw_away\n[throw_away]\n"
         "database = " +
         (folder / "index.txt").string() + "\n" +
         "new_certs_dir = " + (folder / "issued").string() + "\n" +
         "serial = " + (folder / "serial").string() + "\n" +
         "default_md = sha256\npolicy = any_name\nunique_subject = no\n"
         "[any_name]\ncommonName = supplied\n";
}

const char* const kLoopbackNames = "subjectAltName = IP:127.0.0.1, DNS:localhost\n";

}  // namespace

ThrowAwayCertificates::ThrowAwayCertificates(std::filesystem::path folder)
    : folder_(std::move(folder)) {
  fs::create_directories(folder_ / "issued");
  fs::create_directories(AuthorityFolder());
  const std::string at = folder_.string() + "/";
  WriteFile(folder_ / "ca.cnf", AuthorityConfiguration(folder_));
  WriteFile(folder_ / "index.txt", "");
  // The serial file holds the next number in hexadecimal and openssl ca counts it up, so the three
  // signed certificates get 1000, 1001 and 1002.
  WriteFile(folder_ / "serial", "1000\n");
  WriteFile(folder_ / "loopback.ext", kLoopbackNames);
  WriteFile(folder_ / "other-host.ext", "subjectAltName = DNS:other-host.invalid\n");
  const std::vector<std::string> newKey = {"-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256",
                                           "-nodes"};

  // Copies `head`, so `sign` can be extended three times without one certificate's options leaking
  // into the next.
  auto with = [](std::vector<std::string> head, const std::vector<std::string>& tail) {
    head.insert(head.end(), tail.begin(), tail.end());
    return head;
  };
  OpenSsl(with(
      {"req", "-x509", "-keyout", at + "authority.key", "-out", AuthorityFile().string(), "-days",
       "2", "-subj", "/CN=Launcher tests throw-away authority", "-addext",
       "basicConstraints=critical,CA:true", "-addext", "keyUsage=critical,keyCertSign,cRLSign"},
      newKey));
  OpenSsl(with({"req", "-new", "-keyout", KeyFile().string(), "-out", at + "server.csr", "-subj",
                "/CN=localhost"},
               newKey));
  const std::vector<std::string> sign = {"ca",
                                         "-batch",
                                         "-notext",
                                         "-config",
                                         at + "ca.cnf",
                                         "-cert",
                                         AuthorityFile().string(),
                                         "-keyfile",
                                         at + "authority.key",
                                         "-in",
                                         at + "server.csr"};
  OpenSsl(with(sign, {"-out", CertificateFile(ServerCertificate::Trusted).string(), "-days", "2",
                      "-extfile", at + "loopback.ext"}));
  // -subj replaces the request's own /CN=localhost, so neither the common name nor the alternative
  // name matches the loopback host.
  OpenSsl(with(sign, {"-out", CertificateFile(ServerCertificate::WrongHostName).string(), "-subj",
                      "/CN=other-host.invalid", "-days", "2", "-extfile", at + "other-host.ext"}));
  // A validity of one day in 2020, which -days could not express because it counts from now.
  OpenSsl(with(
      sign, {"-out", CertificateFile(ServerCertificate::Expired).string(), "-startdate",
             "20200101000000Z", "-enddate", "20200102000000Z", "-extfile", at + "loopback.ext"}));
  // Uses the key that the signing request created, through -key instead of -newkey, so the one key
  // file fits this certificate too.
  OpenSsl({"req", "-x509", "-key", KeyFile().string(), "-out",
           CertificateFile(ServerCertificate::SelfSigned).string(), "-days", "2", "-subj",
           "/CN=localhost", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost"});
  // The copy has to be in the folder before rehash, which adds the hash-named links OpenSSL looks
  // up there. copy_file throws when the target exists, so a folder can serve one construction.
  fs::copy_file(AuthorityFile(), AuthorityFolder() / "authority.pem");
  OpenSsl({"rehash", AuthorityFolder().string()});
}

std::filesystem::path ThrowAwayCertificates::CertificateFile(ServerCertificate which) const {
  switch (which) {
    case ServerCertificate::Trusted:
      return folder_ / "trusted.pem";
    case ServerCertificate::WrongHostName:
      return folder_ / "wrong-host-name.pem";
    case ServerCertificate::SelfSigned:
      return folder_ / "self-signed.pem";
    case ServerCertificate::Expired:
      return folder_ / "expired.pem";
  }
  // Reached just for a value outside the enumerators, since each of the four cases returns.
  throw std::logic_error("no such certificate");
}

}  // namespace testing_support
