#include "fetch/trust_store.h"

#include <openssl/err.h>
#include <openssl/ssl.h>
#include <openssl/x509_vfy.h>

#include <mutex>
#include <string>

#include "fetch/file_version.h"

namespace {

// What tells two versions of the trusted files apart.
struct Source {
  std::string caFile, caFolder;
  FileVersion file, folder;

  bool operator==(const Source& other) const = default;
};

Source Describe(const FetchConfig& config) {
  return {config.caFile.string(), config.caFolder.string(),
          config.caFile.empty() ? FileVersion{} : FileVersion::Of(config.caFile),
          FileVersion::Of(config.caFolder)};
}

// The flags libcurl gives a store it fills: the trusted certificates are tried first,
// and a trusted intermediate certificate ends a chain.
constexpr unsigned long kVerifyFlags = X509_V_FLAG_TRUSTED_FIRST | X509_V_FLAG_PARTIAL_CHAIN;

}  // namespace

void TrustStore::Free::operator()(X509_STORE* store) const noexcept { X509_STORE_free(store); }

TrustStore::TrustStore(std::unique_ptr<X509_STORE, Free> store) : store_(std::move(store)) {}

TrustStore::~TrustStore() = default;

std::shared_ptr<const TrustStore> TrustStore::Cached(const FetchConfig& config) {
  static std::mutex mutex;
  static Source cachedSource;
  static std::shared_ptr<const TrustStore> cached;

  const Source source = Describe(config);
  if (!config.caFile.empty() && !source.file.present) return nullptr;
  std::lock_guard lock(mutex);
  if (cached && source == cachedSource) return cached;
  std::unique_ptr<X509_STORE, Free> store(X509_STORE_new());
  // Loaded as libcurl loads them into a context's own store: the file, then the folder.
  const bool filled =
      store && X509_STORE_set_flags(store.get(), kVerifyFlags) == 1 &&
      (config.caFile.empty() || X509_STORE_load_file(store.get(), config.caFile.c_str()) == 1) &&
      X509_STORE_load_path(store.get(), config.caFolder.c_str()) == 1;
  ERR_clear_error();
  if (!filled) return nullptr;  // libcurl reports the file for every attempt
  cached.reset(new TrustStore(std::move(store)));
  cachedSource = source;
  return cached;
}

bool TrustStore::InstallInto(SSL_CTX* context) const {
  return SSL_CTX_set1_verify_cert_store(context, store_.get()) == 1 &&
         SSL_CTX_set1_chain_cert_store(context, store_.get()) == 1;
}
