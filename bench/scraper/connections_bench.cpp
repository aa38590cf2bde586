// Figures for the connections a run keeps between pages, printed side by side, each a
// whole run of one category (4 listing pages x 20 producers) with the program's real
// timings (100 ms loop sleeps): the wall time through a relay that delays every chunk by
// 100 ms each way (a site far away), without and with kept connections, and the CPU time
// per page on loopback, without and with. The catalog server runs in a child process, so
// the CPU time measured is the run's own (run thread, fetch workers, real
// .xlsx workbook); the relay runs in this process and is left out of the CPU figures.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/bench_catalog.h"
#include "bench/delaying_relay.h"
#include "bench/process_usage.h"
#include "bench/tls_group.h"
#include "fetch/curl_global.h"
#include "scraper/scraper.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_server_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr int kListingPages = 4;
constexpr int kPages = kListingPages + kListingPages * kBenchProducersPerPage;

struct Figures {
  double wallSeconds;
  double cpuMsPerPage;
};

// One whole run of `catalog`'s category at `baseUrl`, the server's or the relay's.
Figures WholeRun(const Catalog& catalog, const std::string& baseUrl, bool kept) {
  const TempFolder logFolder("bench-connections-logs");
  RunSetup setup;
  setup.inputs.selection = {baseUrl + catalog.categories.front().path};
  setup.logDirectory = logFolder.path();
  std::vector<std::filesystem::path> shown;  // by the run's thread, read once it has finished
  setup.openResults = [&shown](const std::filesystem::path& file, std::stop_token) {
    shown.push_back(file);
    return true;
  };
  setup.baseUrl = baseUrl;
  setup.fetch = TestClientFetchConfig();
  setup.fetch.proxyFile = logFolder.path() / "no-proxy.txt";
  setup.reuseConnections = kept;
  setup.workbook = [](WorkbookLog log) { return std::make_unique<XlsxResultsWorkbook>(std::move(log)); };

  const double cpuBefore = CpuSeconds();
  const auto start = Clock::now();
  std::shared_ptr<TScraper> run = TScraper::Create(setup);
  run->Resume();
  if (!run->WaitFinished(std::chrono::minutes(10)) || run->Outcome().failedCards > 0 ||
      run->Outcome().failedListingPages > 0) {
    std::printf("the run did not load every page in 10 minutes\n");
    std::exit(1);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.reset();
  const double cpu = CpuSeconds() - cpuBefore;
  for (const std::filesystem::path& file : shown) std::filesystem::remove_all(file.parent_path());
  return {wall, cpu * 1000 / kPages};
}

const char* Keeping(bool kept) { return kept ? "kept   " : "not kept"; }

void FarSite(const Catalog& catalog, int serverPort) {
  std::optional<Figures> off;
  for (const bool kept : {false, true}) {
    DelayingRelay relay(serverPort, std::chrono::milliseconds(100));
    const Figures figures =
        WholeRun(catalog, "https://127.0.0.1:" + std::to_string(relay.Port()), kept);
    std::printf("far site (100 ms each way), connections %s: wall %6.2f s, %5.0f ms/page, "
                "%3d connections",
                Keeping(kept), figures.wallSeconds, figures.wallSeconds * 1000 / kPages,
                relay.ConnectionCount());
    if (off) {
      std::printf(", %.2f x the wall without (goal: at most 0.45)", figures.wallSeconds / off->wallSeconds);
    }
    std::printf("\n");
    if (!off) off = figures;
  }
}

void Loopback(const Catalog& catalog, const std::string& baseUrl) {
  std::optional<Figures> off;
  for (const bool kept : {false, true}) {
    const Figures figures = WholeRun(catalog, baseUrl, kept);
    std::printf("loopback, connections %s: wall %6.2f s (pacing floor %.2f s), CPU %.2f ms/page",
                Keeping(kept), figures.wallSeconds, PacingFloorSeconds(kPages), figures.cpuMsPerPage);
    if (off) {
      std::printf(", %.2f x the CPU without (goal: at most 0.5)", figures.cpuMsPerPage / off->cpuMsPerPage);
    }
    std::printf("\n");
    if (!off) off = figures;
  }
}

}  // namespace

int main() {
  const Catalog catalog = BenchCatalog(1, kListingPages);
  CatalogServerProcess server{CatalogSite(catalog)};  // forked before any thread starts
  CurlGlobal curl;
  std::printf("one category: %d listing pages + %d cards\n", kListingPages, kPages - kListingPages);
  FarSite(catalog, server.Port());
  Loopback(catalog, server.BaseUrl());
  std::printf("  TLS key exchange: %s\n", NegotiatedTlsGroup(server.Port()).c_str());
  return 0;
}
