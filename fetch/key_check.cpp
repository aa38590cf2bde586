/*
 * Reads the client certificate, the chain after it and the private key from PEM files and sorts
 * what can go wrong into outcomes. The steps run in that order and stop at the first failure, so
 * the outcome names the earliest problem; the match of key and certificate is tested last, since
 * it needs both. After a failure `files` may be partly filled.
 */
#include "fetch/key_check.h"

#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cerrno>
#include <cstdio>
#include <string_view>

namespace {

struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileClose>;

// Opens `path` for reading; `missing` tells a file that is not there from one that is
// there but cannot be opened.
File OpenForReading(const std::filesystem::path& path, bool& missing) {
  // Cleared so that ENOENT below can only come from this fopen.
  errno = 0;
  File file(std::fopen(path.c_str(), "rb"));
  missing = !file && errno == ENOENT;
  return file;
}

// OpenSSL calls back only for an encrypted key, so `asked` separates a pass phrase problem from a
// damaged file.
struct PassphraseRequest {
  const SharedSecret& passphrase;
  bool asked = false;  // the key is encrypted
};

// OpenSSL's pass phrase callback: hands over the secret, never asks anybody for one.
int GivePassphrase(char* buffer, int size, int, void* data) noexcept {
  auto* request = static_cast<PassphraseRequest*>(data);
  request->asked = true;
  const std::string_view text = request->passphrase.View();
  // A text longer than the buffer is refused, not cut; -1 makes the read fail. OpenSSL goes by the
  // returned length, so no terminator is written.
  if (text.empty() || size <= 0 || text.size() > static_cast<std::size_t>(size)) return -1;
  text.copy(buffer, text.size());
  return static_cast<int>(text.size());
}

KeyCheckOutcome ReadCertificates(const std::filesystem::path& path, IdentityFiles& files) {
  bool missing = false;
  const File file = OpenForReading(path, missing);
  if (!file) {
    return missing ? KeyCheckOutcome::CertificateMissing : KeyCheckOutcome::CertificateUnreadable;
  }
  files.certificate.reset(PEM_read_X509(file.get(), nullptr, nullptr, nullptr));
  if (!files.certificate) return KeyCheckOutcome::CertificateUnreadable;
  // Each read goes on where the last one stopped, so order matters: the first certificate is the
  // client's, later ones form the chain.
  while (X509* link = PEM_read_X509(file.get(), nullptr, nullptr, nullptr)) {
    files.chain.emplace_back(link);
  }
  return KeyCheckOutcome::Usable;
}

KeyCheck ReadKey(const FetchConfig& config, IdentityFiles& files) {
  bool missing = false;
  const File file = OpenForReading(config.keyFile, missing);
  if (!file) return {missing ? KeyCheckOutcome::KeyMissing : KeyCheckOutcome::KeyUnreadable};
  PassphraseRequest request{config.keyPassphrase};
  // Given a callback, OpenSSL never prompts on a terminal, even without a pass phrase.
  files.key.reset(PEM_read_PrivateKey(file.get(), nullptr, GivePassphrase, &request));
  if (files.key) return {KeyCheckOutcome::Usable, request.asked};
  // The pass phrase was never requested, so another one would not help.
  if (!request.asked) return {KeyCheckOutcome::KeyUnreadable};
  return {config.keyPassphrase.Empty() ? KeyCheckOutcome::PassphraseMissing
                                       : KeyCheckOutcome::PassphraseWrong,
          true};
}

KeyCheck Read(const FetchConfig& config, IdentityFiles& files) {
  const KeyCheckOutcome certificate = ReadCertificates(config.certFile, files);
  if (certificate != KeyCheckOutcome::Usable) return {certificate};
  KeyCheck key = ReadKey(config, files);
  if (key.outcome == KeyCheckOutcome::Usable &&
      X509_check_private_key(files.certificate.get(), files.key.get()) != 1) {
    key.outcome = KeyCheckOutcome::KeyNotOfCertificate;
  }
  return key;
}

}  // namespace

void X509Free::operator()(X509* certificate) const noexcept { X509_free(certificate); }

void KeyFree::operator()(EVP_PKEY* key) const noexcept { EVP_PKEY_free(key); }

bool NeedsAnotherPassphrase(KeyCheckOutcome outcome) {
  return outcome == KeyCheckOutcome::PassphraseMissing ||
         outcome == KeyCheckOutcome::PassphraseWrong;
}

KeyCheck ReadIdentityFiles(const FetchConfig& config, IdentityFiles& files) {
  const KeyCheck check = Read(config, files);
  // OpenSSL's error queue belongs to the thread; entries left in it could be taken for the failure
  // of a later TLS call there.
  ERR_clear_error();  // what went wrong is in the outcome
  return check;
}

KeyCheck CheckClientKey(const FetchConfig& config) {
  // Only the verdict is kept; the decoded key is freed on return.
  IdentityFiles files;
  return ReadIdentityFiles(config, files);
}
