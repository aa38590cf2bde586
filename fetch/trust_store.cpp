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

std::optional<std::vector<Certificate>> TrustStore::ChainAbove(X509* certificate) const {
  std::unique_ptr<X509_STORE_CTX, decltype(&X509_STORE_CTX_free)> search(X509_STORE_CTX_new(),
                                                                         X509_STORE_CTX_free);
  if (!search || X509_STORE_CTX_init(search.get(), store_.get(), certificate, nullptr) != 1) {
    ERR_clear_error();
    return std::nullopt;
  }
  // As the TLS library builds a chain to send: as far as the store reaches, whether or
  // not it ends at a trusted certificate; the peer judges it.
  (void)X509_verify_cert(search.get());
  ERR_clear_error();
  std::vector<Certificate> above;
  STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(search.get());
  for (int at = 1; at < sk_X509_num(chain); ++at) {
    X509* link = sk_X509_value(chain, at);
    if (X509_up_ref(link) != 1) return std::nullopt;
    above.emplace_back(link);
  }
  return above;
}
