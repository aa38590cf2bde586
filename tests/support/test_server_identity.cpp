// The catalog server with the test certificates of the build.
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/support/test_certs.h"

// Picks the certificate and key by identity, "server" for Trusted and "other-server" otherwise,
// with the same ca.pem for both, and builds the catalog server from these files.
ServerTlsFiles TestServerTlsFiles(ServerIdentity identity) {
  const auto dir = TestCertsDir();
  const std::string name = identity == ServerIdentity::Trusted ? "server" : "other-server";
  return {dir / (name + ".pem"), dir / (name + ".key"), dir / "ca.pem"};
}

CatalogTestServer::CatalogTestServer(ServerIdentity identity, std::chrono::seconds idleTimeout)
    : CatalogTestServer(TestServerTlsFiles(identity), 0, idleTimeout) {}
