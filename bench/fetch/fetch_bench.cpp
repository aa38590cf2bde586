// Figures for one page fetch, printed: the CPU time this process spends on a card page
// fetched the way a worker does it (a new client, so a full TLS handshake with the client
// certificate), against the same page on a client that is kept (its connection reused)
// and on a new client that takes a connection kept for the run (connection_share.h), and
// the parts of a new client's set-up on their own: reading and decrypting the client
// key, and loading the trusted certificates. The catalog server runs in a child process.
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <cstdio>
#include <functional>
#include <memory>
#include <stop_token>

#include "bench/process_usage.h"
#include "bench/tls_group.h"
#include "fetch/curl_global.h"
#include "fetch/https_get.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_server_process.h"
#include "tests/support/test_certs.h"

namespace {

constexpr int kRounds = 200;

void Report(const char* what, const std::function<void()>& once) {
  once();  // warm up
  const double start = CpuSeconds();
  for (int i = 0; i < kRounds; ++i) once();
  std::printf("%-52s %7.3f ms CPU each\n", what, (CpuSeconds() - start) * 1000 / kRounds);
}

void Check(const HttpsGetOutcome& outcome) {
  if (!outcome.completed) {
    std::fprintf(stderr, "fetch failed: %s\n", outcome.failure.c_str());
    std::exit(1);
  }
}

}  // namespace

int main() {
  ProducerCard card;
  card.slug = "maker";
  card.name = "ООО «Производитель»";
  CatalogServerProcess server{{{"/producers/maker", CardPage(card)}}};
  CurlGlobal curl;
  const FetchConfig config = TestClientFetchConfig();
  const std::string url = server.BaseUrl() + "/producers/maker";
  std::printf("TLS key exchange: %s\n", NegotiatedTlsGroup(server.Port()).c_str());

  Report("page with a new client (what a worker does)", [&] {
    HttpsGet client(config, "", {});
    Check(client.Get(url, {}));
  });
  HttpsGet kept(config, "", {});
  Report("page on a kept client (connection reused)", [&] { Check(kept.Get(url, {})); });
  FetchConfig keeping = config;
  keeping.connections = std::make_shared<ConnectionShare>();
  Report("page with a new client on the run's kept connections", [&] {
    HttpsGet client(keeping, "", {});
    Check(client.Get(url, {}));
  });
  Report("reading and decrypting the client key", [&] {
    std::FILE* file = std::fopen(config.keyFile.c_str(), "r");
    EVP_PKEY* key = PEM_read_PrivateKey(file, nullptr, nullptr,
                                        const_cast<char*>(config.keyPassphrase.CString()));
    std::fclose(file);
    if (key == nullptr) std::exit(1);
    EVP_PKEY_free(key);
  });
  Report("loading the system CA folder and the extra CA file", [&] {
    X509_STORE* store = X509_STORE_new();
    X509_STORE_load_locations(store, config.caFile.c_str(), "/etc/ssl/certs");
    X509_STORE_free(store);
  });
  return 0;
}
