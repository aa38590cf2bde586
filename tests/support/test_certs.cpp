/*
 * Turns the certificate folder and key passphrase fixed at build time into a client fetch
 * configuration with its certificate, key and CA file.
 */
#include "tests/support/test_certs.h"

std::filesystem::path TestCertsDir() { return PRODUCER_TEST_CERTS_DIR; }

std::string TestKeyPassphrase() { return PRODUCER_TEST_KEY_PASSPHRASE; }

FetchConfig TestClientFetchConfig() {
  FetchConfig config;
  const std::filesystem::path dir = TestCertsDir();
  config.certFile = dir / "01cert.pem";
  config.keyFile = dir / "01key.pem";
  config.keyPassphrase = SharedSecret::Copy(TestKeyPassphrase());
  config.caFile = dir / "ca.pem";
  return config;
}
