// The certificates by which every worker trusts the catalog's server, in one X509_STORE
// that each worker's TLS context verifies its peer with: the extra CA file of the
// settings, read once, and the system's CA folder, whose certificates are looked up by
// their hashed names as handshakes need them and kept once read. Filling a new store for
// every context cost about as much as the rest of the context's set-up; every handshake
// is still verified, against the shared store.
//
// Threads: Cached() and InstallInto() may be called from any thread at once; OpenSSL
// locks a store's lookups and the certificates it keeps. Ownership: shared; the OpenSSL
// store is freed with the last reference, and a TLS context that uses it holds one of its
// own. Errors: Cached() returns nullptr for a CA file that cannot be read as
// certificates (or a store that cannot be made), so that the caller lets libcurl load the
// file and the folder itself and report its own message for every attempt, as without
// the shared store.
//
// A new store is made when the CA file's path, size or modification time, or the
// folder's path or modification time, differ from the last store's. A certificate file
// of the folder that is changed in place leaves the folder's time as it was: the store
// keeps what it has read until the folder or the CA file changes.
#pragma once

#include <memory>
#include <optional>
#include <vector>

#include "fetch/fetch_config.h"
#include "fetch/key_check.h"

typedef struct ssl_ctx_st SSL_CTX;
typedef struct x509_st X509;
typedef struct x509_store_st X509_STORE;

class TrustStore {
 public:
  // The store of config's caFile (none when empty) and caFolder: the one made last when
  // the two are the same as then, else a new one.
  static std::shared_ptr<const TrustStore> Cached(const FetchConfig& config);

  ~TrustStore();
  TrustStore(const TrustStore&) = delete;
  TrustStore& operator=(const TrustStore&) = delete;

  // Makes `context` verify its peer against this store and complete its own certificate
  // chain from it, in place of the context's own store, which stays empty. False when the
  // library refuses.
  bool InstallInto(SSL_CTX* context) const;

  // The certificates above `certificate` in the chain that this store completes for it,
  // as far as the store's certificates reach: what the TLS library would send after a
  // client certificate whose file brings no chain, were it to build the chain for every
  // handshake. Empty when the store holds no issuer of it; nullopt when the library
  // cannot start the search.
  std::optional<std::vector<Certificate>> ChainAbove(X509* certificate) const;

 private:
  struct Free {
    void operator()(X509_STORE* store) const noexcept;
  };
  explicit TrustStore(std::unique_ptr<X509_STORE, Free> store);

  std::unique_ptr<X509_STORE, Free> store_;
};
