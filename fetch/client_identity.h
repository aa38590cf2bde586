// The TLS client certificate (with any chain certificates after it) and its private key,
// read from their PEM files and decoded once, then shared by every worker's TLS context.
// Decoding and decrypting the key costs more than the rest of a worker's handshake, and
// every page is fetched on a new context. A certificate file that brings no chain has
// its chain completed once from the shared trust store, as the TLS library would
// otherwise complete it for every handshake, and sent the same.
//
// Threads: Cached() and InstallInto() may be called from any thread at once; an identity
// never changes after it is made. Ownership: shared; each OpenSSL object is owned by one
// std::unique_ptr with its free function and freed with the last reference. Errors:
// Cached() returns nullptr for files that cannot be read or decoded, so that the caller
// lets the TLS library load them itself and report its own message for every attempt, as
// without the cache. Cached identities are told apart by a digest of the pass phrase; the
// pass phrase itself is not kept and appears in no message. Decoding never asks for a pass
// phrase on a terminal.
#pragma once

#include <memory>

#include "fetch/fetch_config.h"
#include "fetch/trust_store.h"

typedef struct ssl_ctx_st SSL_CTX;

class ClientIdentity {
 public:
  // The identity of config's certificate and key files, its chain completed from `trust`
  // (when there is one; else the TLS library completes it from the context's own store):
  // the one decoded last when the files, their sizes and modification times, the pass
  // phrase and the trust store are the same, else decoded anew.
  static std::shared_ptr<const ClientIdentity> Cached(const FetchConfig& config,
                                                      std::shared_ptr<const TrustStore> trust);

  ~ClientIdentity();
  ClientIdentity(const ClientIdentity&) = delete;
  ClientIdentity& operator=(const ClientIdentity&) = delete;

  // Puts certificate, chain and key into `context`; false when the library refuses them.
  bool InstallInto(SSL_CTX* context) const;

 private:
  struct Parts;
  // Completes a chain that the certificate file did not bring from `trust`, if any.
  static void CompleteChain(const TrustStore* trust, Parts& parts);
  explicit ClientIdentity(std::unique_ptr<Parts> parts);

  std::unique_ptr<Parts> parts_;
};
