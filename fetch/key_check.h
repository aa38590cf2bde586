// The check of the client certificate and key files before a run: is each file there and
// readable, is the key encrypted, does the pass phrase open it, and does it belong to the
// certificate. The same decoding fills the identity that the workers share
// (client_identity.h), so what the check accepts, the workers can use.
//
// Threads: any thread; nothing is shared. Errors: every outcome is a value, nothing is
// thrown for the files. The pass phrase is handed to the TLS library only: it is not
// copied, kept or named in any outcome, and decoding never asks for one on a terminal.
#pragma once

#include <memory>
#include <vector>

#include "fetch/fetch_config.h"

typedef struct x509_st X509;
typedef struct evp_pkey_st EVP_PKEY;

enum class KeyCheckOutcome {
  Usable,                 // the key opens (plain, or with the pass phrase) and fits the certificate
  PassphraseMissing,      // the key is encrypted and no pass phrase was given
  PassphraseWrong,        // the key is encrypted and the pass phrase does not open it
  CertificateMissing,     // no certificate file
  CertificateUnreadable,  // the file cannot be read or holds no PEM certificate
  KeyMissing,             // no key file
  KeyUnreadable,          // the file cannot be read or holds no PEM private key
  KeyNotOfCertificate,    // the key opens but belongs to another certificate
};

struct KeyCheck {
  KeyCheckOutcome outcome = KeyCheckOutcome::KeyMissing;
  bool keyEncrypted = false;  // known once the key file could be read
};

// True for the two outcomes that another pass phrase may mend.
bool NeedsAnotherPassphrase(KeyCheckOutcome outcome);

// Checks config's certFile, keyFile and keyPassphrase, the certificate first.
KeyCheck CheckClientKey(const FetchConfig& config);

struct X509Free {
  void operator()(X509* certificate) const noexcept;
};
struct KeyFree {
  void operator()(EVP_PKEY* key) const noexcept;
};
using Certificate = std::unique_ptr<X509, X509Free>;
using PrivateKey = std::unique_ptr<EVP_PKEY, KeyFree>;

// What the two files decode to: the certificate, any chain certificates after it in the
// same file, and the private key. Complete only when the check says Usable.
struct IdentityFiles {
  Certificate certificate;
  std::vector<Certificate> chain;
  PrivateKey key;
};

// CheckClientKey that also keeps what it decoded in `files`. Leaves the TLS library's
// error queue empty.
KeyCheck ReadIdentityFiles(const FetchConfig& config, IdentityFiles& files);
