#include "fetch/client_identity.h"

#include <openssl/evp.h>
#include <openssl/ssl.h>

#include <array>
#include <mutex>
#include <string>
#include <type_traits>

#include "fetch/file_version.h"
#include "fetch/key_check.h"

namespace {

using Digest = std::array<unsigned char, 32>;

// What tells two versions of the files apart. The pass phrase counts by its digest only:
// the cache keeps no copy of it.
struct Source {
  std::string certFile, keyFile;
  Digest passphraseDigest{};
  FileVersion cert, key;

  bool operator==(const Source& other) const = default;
};

bool DigestOf(const SharedSecret& secret, Digest& digest) {
  const std::string_view text = secret.View();
  return EVP_Digest(text.data(), text.size(), digest.data(), nullptr, EVP_sha256(), nullptr) == 1;
}

bool Describe(const FetchConfig& config, Source& source) {
  source = {config.certFile.string(), config.keyFile.string(), {},
            FileVersion::Of(config.certFile), FileVersion::Of(config.keyFile)};
  return source.cert.present && source.key.present &&
         DigestOf(config.keyPassphrase, source.passphraseDigest);
}

}  // namespace

// The decoded files; complete only when their check said Usable.
struct ClientIdentity::Parts : IdentityFiles {};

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
  // On a failure the TLS library reports it itself when it loads the files.
  if (ReadIdentityFiles(config, *parts).outcome != KeyCheckOutcome::Usable) return nullptr;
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
