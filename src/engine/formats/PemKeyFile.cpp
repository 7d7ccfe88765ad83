#include "engine/formats/PemKeyFile.h"

#include <fcntl.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <stdexcept>
#include <vector>

namespace engine {
namespace {

struct BioDeleter {
  void operator()(BIO* bio) const { BIO_free(bio); }
};
using OwnedBio = std::unique_ptr<BIO, BioDeleter>;

// Key files may hold a private key: the copy in memory is wiped whatever happens.
class WipedBytes {
 public:
  explicit WipedBytes(std::size_t size) : bytes_(size) {}
  ~WipedBytes() { OPENSSL_cleanse(bytes_.data(), bytes_.size()); }
  WipedBytes(const WipedBytes&) = delete;
  WipedBytes& operator=(const WipedBytes&) = delete;
  std::uint8_t* Data() { return bytes_.data(); }
  const std::uint8_t* Data() const { return bytes_.data(); }
  std::size_t Capacity() const { return bytes_.size(); }

 private:
  std::vector<std::uint8_t> bytes_;
};

struct FileDescriptor {
  int fd = -1;
  ~FileDescriptor() {
    if (fd >= 0) {
      ::close(fd);
    }
  }
};

// Reads the whole file into `buffer`; its length, or the error.
Expected<std::size_t, std::string> ReadKeyFileBytes(const std::filesystem::path& file,
                                                    WipedBytes& buffer) {
  const std::string name = file.string();
  FileDescriptor in{::open(file.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY)};
  if (in.fd < 0) {
    return MakeUnexpected("cannot open " + name + ": " + std::strerror(errno));
  }
  struct stat status {};
  if (::fstat(in.fd, &status) != 0 || !S_ISREG(status.st_mode)) {
    return MakeUnexpected(name + " is not a regular file; give the key's PEM file");
  }
  std::size_t length = 0;
  while (length < buffer.Capacity()) {
    const ssize_t got = ::read(in.fd, buffer.Data() + length, buffer.Capacity() - length);
    if (got < 0 && errno == EINTR) {
      continue;
    }
    if (got < 0) {
      return MakeUnexpected("cannot read " + name + ": " + std::strerror(errno));
    }
    if (got == 0) {
      return length;
    }
    length += static_cast<std::size_t>(got);
  }
  return MakeUnexpected(name + " is larger than a key file can be (" +
                        std::to_string(kMaxKeyFileBytes / 1024) +
                        " KiB): is it the key's PEM file?");
}

// OpenSSL's default would ask on the terminal; a tool run from a script must not wait there.
int RefusePassphrase(char*, int, int, void* asked) {
  *static_cast<bool*>(asked) = true;
  return -1;
}

using PemReader = EVP_PKEY* (*)(BIO*, EVP_PKEY**, pem_password_cb*, void*);

PemKey ReadPem(const WipedBytes& text, std::size_t length, PemReader reader,
               bool& askedPassphrase) {
  OwnedBio bio(BIO_new_mem_buf(text.Data(), static_cast<int>(length)));
  if (!bio) {
    throw std::bad_alloc();
  }
  PemKey key(reader(bio.get(), nullptr, RefusePassphrase, &askedPassphrase));
  ERR_clear_error();  // a miss leaves reasons on the thread's queue; they are ours to report
  return key;
}

}  // namespace

void PemKeyDeleter::operator()(evp_pkey_st* key) const {
  EVP_PKEY_free(key);
}

Expected<PemKey, std::string> ReadEd25519PemKey(const std::filesystem::path& file,
                                                PemKeyHalf wanted) {
  const std::string name = file.string();
  WipedBytes text(kMaxKeyFileBytes + 1);
  const auto length = ReadKeyFileBytes(file, text);
  if (!length) {
    return MakeUnexpected(length.Error());
  }
  bool askedPassphrase = false;
  PemKey key;
  if (wanted == PemKeyHalf::PublicOrPrivate) {
    key = ReadPem(text, length.Value(), PEM_read_bio_PUBKEY, askedPassphrase);
  }
  if (!key) {
    key = ReadPem(text, length.Value(), PEM_read_bio_PrivateKey, askedPassphrase);
  }
  if (!key && askedPassphrase) {
    return MakeUnexpected(name +
                          " is protected by a passphrase; give an unencrypted key (openssl pkey "
                          "-in " +
                          name + " -out PLAIN.pem writes one)");
  }
  if (!key && wanted == PemKeyHalf::Private &&
      ReadPem(text, length.Value(), PEM_read_bio_PUBKEY, askedPassphrase)) {
    return MakeUnexpected(name +
                          " holds a public key; signing needs the private key file "
                          "(-----BEGIN PRIVATE KEY-----)");
  }
  if (!key) {
    return MakeUnexpected(
        name + (wanted == PemKeyHalf::Private
                    ? " holds no PEM private key (a file that begins with -----BEGIN PRIVATE "
                      "KEY-----, as launcher-publish keygen writes it)"
                    : " holds no PEM public or private key (a file that begins with -----BEGIN "
                      "PUBLIC KEY----- or -----BEGIN PRIVATE KEY-----)"));
  }
  if (EVP_PKEY_get_base_id(key.get()) != EVP_PKEY_ED25519) {
    const char* type = EVP_PKEY_get0_type_name(key.get());
    return MakeUnexpected(name + " holds a key of type " + (type ? type : "unknown") +
                          "; only Ed25519 keys sign update lists (make one with launcher-publish "
                          "keygen, or openssl genpkey -algorithm ed25519)");
  }
  return key;
}

PublicKey RawPublicKey(const evp_pkey_st* key) {
  PublicKey raw{};
  std::size_t length = raw.size();
  if (EVP_PKEY_get_raw_public_key(key, raw.data(), &length) != 1 || length != raw.size()) {
    ERR_clear_error();
    throw std::runtime_error("OpenSSL gave no raw Ed25519 public key");
  }
  return raw;
}

}  // namespace engine
