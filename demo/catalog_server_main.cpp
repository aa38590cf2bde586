// catalog-server: serves the demo catalog over HTTPS on 127.0.0.1, requiring a client
// certificate from the demo CA.
//
//   catalog-server --port N --certs DIR [--catalog FILE] [--page-size N]
//
// DIR holds server.pem, server.key and ca.pem as tests/support/make-test-certs.sh writes
// them (with the client's 01cert.pem and 01key.pem beside them):
//   bash tests/support/make-test-certs.sh DIR PASSPHRASE
// --catalog names the catalog file (default: demo/catalog.tsv of the sources), --page-size
// the producer blocks per listing page (default 3). Port 0 picks a free port. Prints one
// line "catalog-server: listening on https://127.0.0.1:N" once it listens, and ends
// cleanly on SIGINT or SIGTERM. Exit status 2 for a wrong command line, 1 when the
// catalog or the certificates cannot be loaded or the port cannot be bound.
#include <signal.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <iostream>
#include <string>

#include "demo/demo_catalog.h"
#include "tests/catalog_server/catalog_test_server.h"

namespace {

struct Options {
  int port = -1;
  std::filesystem::path certs;
  std::filesystem::path catalog = PRODUCER_DEMO_CATALOG_FILE;
  int pageSize = 3;
};

int Number(const std::string& text, int low, int high) {
  std::size_t used = 0;
  const int value = std::stoi(text, &used);
  if (used != text.size() || value < low || value > high) throw std::out_of_range(text);
  return value;
}

Options Parse(int argc, char** argv) {
  Options options;
  for (int i = 1; i < argc; i += 2) {
    const std::string name = argv[i];
    if (i + 1 >= argc) throw std::invalid_argument(name + " needs a value");
    const std::string value = argv[i + 1];
    if (name == "--port") {
      options.port = Number(value, 0, 65535);
    } else if (name == "--certs") {
      options.certs = value;
    } else if (name == "--catalog") {
      options.catalog = value;
    } else if (name == "--page-size") {
      options.pageSize = Number(value, 1, 1000);
    } else {
      throw std::invalid_argument("unknown option " + name);
    }
  }
  if (options.port < 0 || options.certs.empty()) {
    throw std::invalid_argument("--port and --certs are required");
  }
  return options;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  try {
    options = Parse(argc, argv);
  } catch (const std::exception& problem) {
    std::cerr << "catalog-server: " << problem.what() << "\n"
              << "usage: catalog-server --port N --certs DIR [--catalog FILE] [--page-size N]\n";
    return 2;
  }
  // Block the end signals in every thread, so that sigwait below receives them.
  sigset_t endSignals;
  sigemptyset(&endSignals);
  sigaddset(&endSignals, SIGINT);
  sigaddset(&endSignals, SIGTERM);
  pthread_sigmask(SIG_BLOCK, &endSignals, nullptr);
  try {
    const Catalog catalog = LoadDemoCatalog(options.catalog, options.pageSize);
    CatalogTestServer server(
        {options.certs / "server.pem", options.certs / "server.key", options.certs / "ca.pem"},
        options.port);
    server.SetPages(CatalogSite(catalog));
    std::cout << "catalog-server: listening on " << server.BaseUrl() << std::endl;
    int received = 0;
    sigwait(&endSignals, &received);
    server.Stop();
    std::cout << "catalog-server: stopped" << std::endl;
  } catch (const std::exception& problem) {
    std::cerr << "catalog-server: " << problem.what() << std::endl;
    return 1;
  }
  return 0;
}
