#include "fetch/client_identity.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509.h>
#include <sys/stat.h>

#include <array>
#include <cstdio>
#include <mutex>
#include <string>
#include <type_traits>
#include <vector>

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

struct X509Free {
  void operator()(X509* certificate) const { X509_free(certificate); }
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using Certificate = std::unique_ptr<X509, X509Free>;
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyFree>;

using Digest = std::array<unsigned char, 32>;

// What tells two versions of the files apart. The pass phrase counts by its digest only:
// the cache keeps no copy of it.
struct Source {
  std::string certFile, keyFile;
  Digest passphraseDigest{};
  off_t certSize = 0, keySize = 0;
  timespec certTime{}, keyTime{};

  bool operator==(const Source& other) const {
    return certFile == other.certFile && keyFile == other.keyFile &&
           passphraseDigest == other.passphraseDigest && certSize == other.certSize &&
           keySize == other.keySize && Same(certTime, other.certTime) &&
           Same(keyTime, other.keyTime);
  }
  static bool Same(const timespec& a, const timespec& b) {
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
  }
};

bool DigestOf(const SharedSecret& secret, Digest& digest) {
  const std::string_view text = secret.View();
  return EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_sha256(), nullptr) == 1;
}

bool Describe(const FetchConfig& config, Source& source) {
  struct stat cert {}, key {};
  if (stat(config.certFile.c_str(), &cert) != 0 || stat(config.keyFile.c_str(), &key) != 0) {
    return false;
  }
  source = {config.certFile.string(), config.keyFile.string(), {},
            cert.st_size, key.st_size, cert.st_mtim, key.st_mtim};
  return DigestOf(config.keyPassphrase, source.passphraseDigest);
}

// OpenSSL's pass phrase callback: hands over the secret, never asks anybody for one.
int GivePassphrase(char* buffer, int size, int, void* passphrase) noexcept {
  const std::string_view text = static_cast<const SharedSecret*>(passphrase)->View();
  if (size <= 0 || text.size() > static_cast<std::size_t>(size)) return -1;
  text.copy(buffer, text.size());
  return static_cast<int>(text.size());
}

}  // namespace

struct ClientIdentity::Parts {
  Certificate certificate;
  std::vector<Certificate> chain;
  PrivateKey key;

  bool Read(const FetchConfig& config) {
    File certs(std::fopen(config.certFile.c_str(), "rb"));
    if (!certs) return false;
    certificate.reset(PEM_read_X509(certs.get(), nullptr, nullptr, nullptr));
    if (!certificate) return false;
    while (X509* link = PEM_read_X509(certs.get(), nullptr, nullptr, nullptr)) {
      chain.emplace_back(link);
    }
    File keyFile(std::fopen(config.keyFile.c_str(), "rb"));
    if (!keyFile) return false;
    // Given a callback, OpenSSL never prompts on a terminal, even without a pass phrase.
    key.reset(PEM_read_PrivateKey(keyFile.get(), nullptr, GivePassphrase,
                                  const_cast<SharedSecret*>(&config.keyPassphrase)));
    return key && X509_check_private_key(certificate.get(), key.get()) == 1;
  }
};

ClientIdentity::ClientIdentity(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {
  static_assert(!std::is_copy_constructible_v<Parts> && !std::is_copy_assignable_v<Parts>,
                "each OpenSSL object has one owner");
}

ClientIdentity::~ClientIdentity() = default;

std::shared_ptr<const ClientIdentity> ClientIdentity::Cached(const FetchConfig& config) {
  static std::mutex mutex;
  static Source cachedSource;
  static std::shared_ptr<const ClientIdentity> cached;

  Source source;
  if (!Describe(config, source)) return nullptr;
  std::lock_guard lock(mutex);
  if (cached && source == cachedSource) return cached;
  auto parts = std::make_unique<Parts>();
  const bool read = parts->Read(config);
  ERR_clear_error();  // the TLS library reports the failure itself when it loads the files
  if (!read) return nullptr;
  cached.reset(new ClientIdentity(std::move(parts)));
  cachedSource = std::move(source);
  return cached;
}

bool ClientIdentity::InstallInto(SSL_CTX* context) const {
  if (SSL_CTX_use_certificate(context, parts_->certificate.get()) != 1) return false;
  for (const Certificate& link : parts_->chain) {
    if (SSL_CTX_add1_chain_cert(context, link.get()) != 1) return false;
  }
  return SSL_CTX_use_PrivateKey(context, parts_->key.get()) == 1;
}
