/*
 * Makes, stores, loads and uses Ed25519 private keys through OpenSSL. WriteNewSigningKey generates
 * a key, turns it into PEM in memory, writes that to a file that must not exist yet and returns
 * the public half; SigningKey::ReadFile loads a key file into an object that can sign. File
 * problems come back as error texts, while a failed OpenSSL step in this code throws
 * std::runtime_error.
 */
#include "engine/formats/SigningKey.h"

#include <fcntl.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <stdexcept>

#include "platform/Files.h"

namespace engine {
namespace {

// One deleter serves three OpenSSL types; the pointer's type picks the matching free function.
struct ContextDeleter {
  void operator()(EVP_MD_CTX* context) const { EVP_MD_CTX_free(context); }
  void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
  void operator()(BIO* bio) const { BIO_free(bio); }
};

// Empties the thread's OpenSSL error queue, so that a later call does not find this failure there.
// `what` completes the sentence "OpenSSL could not ...".
[[noreturn]] void OpenSslFailed(const char* what) {
  ERR_clear_error();
  throw std::runtime_error(std::string("OpenSSL could not ") + what);
}

PemKey GenerateEd25519Key() {
  std::unique_ptr<EVP_PKEY_CTX, ContextDeleter> context(
      EVP_PKEY_CTX_new_id(EVP_PKEY_ED25519, nullptr));
  EVP_PKEY* key = nullptr;
  if (!context || EVP_PKEY_keygen_init(context.get()) != 1 ||
      EVP_PKEY_keygen(context.get(), &key) != 1) {
    OpenSslFailed("make an Ed25519 key");
  }
  return PemKey(key);
}

// Writes all of `bytes` to `fd` and flushes them to the disk; 0 or the errno of the failure.
int WriteAndSync(int fd, const char* bytes, std::size_t size) {
  while (size > 0) {
    // write may take only part of the bytes, so the loop moves on by what was taken. A signal that
    // interrupts it before any byte is written is no failure, and the call is repeated.
    const ssize_t written = ::write(fd, bytes, size);
    if (written < 0 && errno == EINTR) {
      continue;
    }
    if (written < 0) {
      return errno;
    }
    bytes += written;
    size -= static_cast<std::size_t>(written);
  }
  return ::fsync(fd) == 0 ? 0 : errno;
}

}  // namespace

// public_ is computed from key_, which works because the class declares key_ first and members are
// initialised in that order.
SigningKey::SigningKey(PemKey key) : key_(std::move(key)), public_(RawPublicKey(key_.get())) {}

Expected<SigningKey, std::string> SigningKey::ReadFile(const std::filesystem::path& file) {
  auto key = ReadEd25519PemKey(file, PemKeyHalf::Private);
  if (!key) {
    return MakeUnexpected(key.Error());
  }
  return SigningKey(std::move(key.Value()));
}

Signature SigningKey::Sign(std::span<const std::uint8_t> bytes) const {
  static constexpr std::uint8_t kNothing = 0;  // OpenSSL wants a pointer even for no bytes
  std::unique_ptr<EVP_MD_CTX, ContextDeleter> context(EVP_MD_CTX_new());
  Signature signature{};
  std::size_t length = signature.size();
  // No digest is named because Ed25519 does its own hashing, and it signs in one call, not in
  // pieces. `length` goes in as the buffer's size and comes out as the bytes written.
  if (!context || EVP_DigestSignInit(context.get(), nullptr, nullptr, nullptr, key_.get()) != 1 ||
      EVP_DigestSign(context.get(), signature.data(), &length,
                     bytes.empty() ? &kNothing : bytes.data(), bytes.size()) != 1 ||
      length != signature.size()) {
    OpenSslFailed("sign with the Ed25519 key");
  }
  return signature;
}

Expected<PublicKey, std::string> WriteNewSigningKey(const std::filesystem::path& file) {
  const std::string name = file.string();
  const PemKey key = GenerateEd25519Key();
  // Secure memory: OpenSSL wipes the PEM text when the BIO is freed.
  std::unique_ptr<BIO, ContextDeleter> pem(BIO_new(BIO_s_secmem()));
  if (!pem ||
      PEM_write_bio_PrivateKey(pem.get(), key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1) {
    OpenSslFailed("write the key as PEM");
  }
  char* text = nullptr;
  // `text` points into the BIO's own memory, so `pem` must live until the file is written.
  const long size = BIO_get_mem_data(pem.get(), &text);

  // Created with its final mode: there is no moment in which others could open it.
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) {
    // O_EXCL reports any existing name here. Returning before the cleanup below matters, since
    // that would delete the file that was already there.
    if (errno == EEXIST) {
      return MakeUnexpected(name +
                            " exists already; a new key never replaces a file (choose another "
                            "name, or move the old key away first)");
    }
    return MakeUnexpected("cannot create " + name + ": " + std::strerror(errno));
  }
  // A umask that takes the owner's own bits would leave a key its owner cannot read.
  int failure = ::fchmod(fd, S_IRUSR | S_IWUSR) == 0 ? 0 : errno;
  if (failure == 0) {
    failure = WriteAndSync(fd, text, static_cast<std::size_t>(size));
  }
  // The descriptor is closed whatever happened before, but an earlier failure keeps its errno for
  // the message.
  if (::close(fd) != 0 && failure == 0) {
    failure = errno;
  }
  if (failure == 0) {
    // The new name lasts through a crash only once its folder is flushed too. A bare file name has
    // an empty parent path, which stands for the current folder.
    failure = platform::SyncFolder(file.parent_path().empty() ? "." : file.parent_path());
  }
  // Removing the file also lets the same name be tried again, which O_EXCL would otherwise refuse.
  if (failure != 0) {
    ::unlink(file.c_str());
    return MakeUnexpected("cannot write " + name + ": " + std::strerror(failure));
  }
  return RawPublicKey(key.get());
}

}  // namespace engine
