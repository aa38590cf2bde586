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
  // Held, so that no later store can come at the same address and pass for this one.
  std::shared_ptr<const TrustStore> trust;

  bool operator==(const Source& other) const = default;
};

// Every page's client looks its identity up: the digest is fetched from the library's
// providers once, not on every call as EVP_sha256() would.
const EVP_MD* Sha256() {
  static const std::unique_ptr<EVP_MD, decltype(&EVP_MD_free)> digest(
      EVP_MD_fetch(nullptr, "SHA2-256", nullptr), EVP_MD_free);
  return digest.get();
}

bool DigestOf(const SharedSecret& secret, Digest& digest) {
  const std::string_view text = secret.View();
  const EVP_MD* sha256 = Sha256();
  return sha256 != nullptr &&
         EVP_Digest(text.data(), text.size(), digest.data(), nullptr, sha256, nullptr) == 1;
}

bool Describe(const FetchConfig& config, std::shared_ptr<const TrustStore> trust,
              Source& source) {
  source = {config.certFile.string(), config.keyFile.string(), {},
            FileVersion::Of(config.certFile), FileVersion::Of(config.keyFile), std::move(trust)};
  return source.cert.present && source.key.present &&
         DigestOf(config.keyPassphrase, source.passphraseDigest);
}

}  // namespace

// The decoded files; complete only when their check said Usable.
struct ClientIdentity::Parts : IdentityFiles {
  bool chainComplete = false;  // the library is to add nothing to `chain`
};

ClientIdentity::ClientIdentity(std::unique_ptr<Parts> parts) : parts_(std::move(parts)) {
  static_assert(!std::is_copy_constructible_v<Parts> && !std::is_copy_assignable_v<Parts>,
                "each OpenSSL object has one owner");
}

ClientIdentity::~ClientIdentity() = default;

std::shared_ptr<const ClientIdentity> ClientIdentity::Cached(
    const FetchConfig& config, std::shared_ptr<const TrustStore> trust) {
  static std::mutex mutex;
  static Source cachedSource;
  static std::shared_ptr<const ClientIdentity> cached;

  Source source;
  if (!Describe(config, std::move(trust), source)) return nullptr;
  std::lock_guard lock(mutex);
  if (cached && source == cachedSource) return cached;
  auto parts = std::make_unique<Parts>();
  // On a failure the TLS library reports it itself when it loads the files.
  if (ReadIdentityFiles(config, *parts).outcome != KeyCheckOutcome::Usable) return nullptr;
  CompleteChain(source.trust.get(), *parts);
  cached.reset(new ClientIdentity(std::move(parts)));
  cachedSource = std::move(source);
  return cached;
}

void ClientIdentity::CompleteChain(const TrustStore* trust, Parts& parts) {
  if (trust == nullptr) return;
  if (parts.chain.empty()) {
    std::optional<std::vector<Certificate>> above = trust->ChainAbove(parts.certificate.get());
    if (!above) return;
    parts.chain = std::move(*above);
  }
  parts.chainComplete = true;
}

bool ClientIdentity::InstallInto(SSL_CTX* context) const {
  if (parts_->chainComplete) SSL_CTX_set_mode(context, SSL_MODE_NO_AUTO_CHAIN);
  if (SSL_CTX_use_certificate(context, parts_->certificate.get()) != 1) return false;
  for (const Certificate& link : parts_->chain) {
    if (SSL_CTX_add1_chain_cert(context, link.get()) != 1) return false;
  }
  return SSL_CTX_use_PrivateKey(context, parts_->key.get()) == 1;
}
