// Figures for the scraping run, printed: a run over a site whose every page takes 0.4 s
// against its floor; the card parser and the listing page step on realistic 100 KB pages
// (pages per second); and whole runs over a local catalog of 3 categories x N listing
// pages x 20 producers with the program's real timings (100 ms loop sleeps), each without
// and with the results store, their CPU per page beside that of a new TLS connection made
// by OpenSSL's own client. The catalog server runs in a
// child process, so the CPU time and memory measured are the run's own (run thread,
// fetch workers with a full TLS handshake per page, real .xlsx workbook, the store's
// commits with synchronous=FULL). The store goes into a new folder of the
// working folder (a real disk, as the program's folder; RUN_BENCH_STORE_DIR names
// another).
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "bench/bench_catalog.h"
#include "bench/openssl_floor.h"
#include "bench/process_usage.h"
#include "bench/timed_workers.h"
#include "bench/tls_group.h"
#include "fetch/curl_global.h"
#include "fetch/scraping_thread.h"
#include "scraper/card_parser.h"
#include "scraper/listing_page.h"
#include "scraper/scraper.h"
#include "scraper/xlsx_results_workbook.h"
#include "store/results_store.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_server_process.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

namespace {

using Clock = std::chrono::steady_clock;

// Site furniture (menus, footers, scripts) around the part the run reads, to 100 KB.
std::string Padded(const std::string& page, std::size_t size) {
  std::string filler;
  while (filler.size() + page.size() < size) {
    filler += "<div class=\"menu_item\"><a href=\"/about\">О компании &mdash; каталог</a></div>\n";
  }
  const std::size_t body = page.find("<body>");
  std::string out = page;
  out.insert(body == std::string::npos ? 0 : body + 6, filler);
  return out;
}

template <typename Step>
void PagesPerSecond(const char* name, const std::string& page, Step step) {
  const int rounds = 2000;
  const auto start = Clock::now();
  for (int i = 0; i < rounds; ++i) step(page);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const auto bytes = static_cast<double>(page.size());
  std::printf("%-28s %7.1f KB page: %9.0f pages/s (%.1f MB/s)\n", name, bytes / 1024.0,
              rounds / seconds, rounds * bytes / seconds / 1e6);
}

void ParserFigures() {
  const std::string card = Padded(CardPage(BenchProducer(0, 1)), 100 * 1024);
  PagesPerSecond("card parser", card, [](const std::string& page) {
    volatile std::size_t sink = ParseProducerCard(page, "https://x/producers/a").name.size();
    (void)sink;
  });
  std::vector<ListingEntry> entries;
  for (int i = 0; i < 20; ++i) entries.push_back({"maker-" + std::to_string(i), "Производитель"});
  const std::string listing = Padded(ListingPage("Сыры", entries, "/catalog/c0", 2, 12), 100 * 1024);
  PagesPerSecond("listing page step", listing, [](const std::string& page) {
    ListingLists lists;
    volatile std::size_t sink = ReadListingPage(page, "https://x", lists).size();
    (void)sink;
  });
}

// A folder for the store beside the working folder's files, removed at the end.
class StoreFolder {
 public:
  StoreFolder() {
    const char* named = std::getenv("RUN_BENCH_STORE_DIR");
    const std::filesystem::path base = named != nullptr ? named : std::filesystem::current_path();
    path_ = base / ("bench-run-store-" + std::to_string(::getpid()));
    std::filesystem::create_directories(path_);
  }
  ~StoreFolder() { std::filesystem::remove_all(path_); }
  StoreFolder(const StoreFolder&) = delete;
  StoreFolder& operator=(const StoreFolder&) = delete;
  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

void WholeRun(int pagesPerCategory, bool withStore) {
  const Catalog catalog = BenchCatalog(3, pagesPerCategory);
  CatalogServerProcess server{CatalogSite(catalog)};
  const TempFolder logFolder("bench-run-logs");
  const std::filesystem::path& logDir = logFolder.path();

  RunSetup setup;
  for (const auto& category : catalog.categories) {
    setup.inputs.selection.push_back(server.BaseUrl() + category.path);
  }
  setup.logDirectory = logDir;
  std::vector<std::filesystem::path> shown;  // by the run's thread, read once it has finished
  setup.openResults = [&shown](const std::filesystem::path& file, std::stop_token) {
    shown.push_back(file);
    return true;
  };
  setup.baseUrl = server.BaseUrl();
  setup.fetch = TestClientFetchConfig();
  setup.fetch.proxyFile = logDir / "no-proxy.txt";
  setup.workbook = [](WorkbookLog log) { return std::make_unique<XlsxResultsWorkbook>(std::move(log)); };
  std::optional<StoreFolder> storeFolder;
  if (withStore) {
    storeFolder.emplace();
    StoreResult<std::unique_ptr<ResultsStore>> store =
        ResultsStore::Open(storeFolder->path() / "runs.sqlite");
    if (!store) {
      std::printf("no store: %s\n", store.reason().c_str());
      std::exit(1);
    }
    setup.journal = std::move(*store);
  }

  const int listingPages = 3 * pagesPerCategory;
  const int cards = 3 * 20 * pagesPerCategory;
  const long peakBefore = PeakKilobytes();
  const long residentBefore = ResidentBytes();
  const double cpuBefore = CpuSeconds();
  const long switchesBefore = ContextSwitches();
  const auto start = Clock::now();
  std::shared_ptr<TScraper> run = TScraper::Create(setup);
  run->Resume();
  if (!run->WaitFinished(std::chrono::minutes(10))) {
    std::printf("whole run %d listing pages + %d cards: not finished in 10 minutes\n",
                listingPages, cards);
    std::exit(1);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const long residentGrowth = ResidentBytes() - residentBefore;  // the run's lists still held
  run.reset();
  const double cpu = CpuSeconds() - cpuBefore;
  const long switches = ContextSwitches() - switchesBefore;
  const long peakAfter = PeakKilobytes();

  const int pages = listingPages + cards;
  const double floor = PacingFloorSeconds(pages);
  std::printf("whole run %d listing pages + %d cards, %s: wall %.2f s, floor %.2f s (%+.1f%%), "
              "CPU %.2f ms/page (%.2f ms/card), %.1f context switches/page, peak RSS %ld KB "
              "(+%ld KB), resident growth %.0f KB per 1,000 records\n",
              listingPages, cards, withStore ? "with the store" : "without a store", wall, floor,
              (wall / floor - 1) * 100, cpu * 1000 / pages, cpu * 1000 / cards,
              static_cast<double>(switches) / pages, peakAfter, peakAfter - peakBefore,
              static_cast<double>(residentGrowth) / 1024.0 * 1000.0 / cards);
  std::printf("  TLS key exchange: %s\n", NegotiatedTlsGroup(server.Port()).c_str());
  const std::optional<double> floorMs = OpensslConnectionMilliseconds(server.Port());
  if (floorMs) {
    std::printf("  a new TLS connection by OpenSSL's own client (s_time -new): %.2f ms CPU; "
                "the run's page %.2f x that (goal: at most 1.5)\n",
                *floorMs, cpu * 1000 / pages / *floorMs);
  }
  if (const std::optional<double> pacedMs = PacedOpensslConnectionMilliseconds(server.Port())) {
    std::printf("  the same by OpenSSL's client code, one every 0.2 s on a thread of its own as "
                "the run's pages: %.2f ms CPU (%.2f x s_time's); the run's page %.2f x that\n",
                *pacedMs, floorMs ? *pacedMs / *floorMs : 0.0, cpu * 1000 / pages / *pacedMs);
  }
  for (const std::filesystem::path& file : shown) std::filesystem::remove_all(file.parent_path());
}

// A site that takes 0.4 s for every page (a slow or far server): one category, so that
// every page waits for the one before. The floor is the sum over pages of the larger of
// the pacing (two loop sleeps) and the page's own time, as its worker measured it (from
// its start to its registration), beside the floor of 0.4 s a page.
void SlowSite(int listingPages) {
  constexpr auto kPageTime = std::chrono::milliseconds(400);
  const Catalog catalog = BenchCatalog(1, listingPages);
  const std::map<std::string, std::string> site = CatalogSite(catalog);
  std::map<std::string, Fault> slow;
  for (const auto& [target, page] : site) slow[target] = Fault::Stalls(kPageTime);
  CatalogServerProcess server{site, slow};
  const TempFolder logFolder("bench-run-logs");
  RunSetup setup;
  setup.inputs.selection = {server.BaseUrl() + catalog.categories.front().path};
  setup.logDirectory = logFolder.path();
  setup.openResults = [](const std::filesystem::path& file, std::stop_token) {
    std::filesystem::remove_all(file.parent_path());
    return true;
  };
  setup.baseUrl = server.BaseUrl();
  setup.fetch = TestClientFetchConfig();
  setup.fetch.proxyFile = logFolder.path() / "no-proxy.txt";
  setup.workbook = [](WorkbookLog log) { return std::make_unique<XlsxResultsWorkbook>(std::move(log)); };
  TimedWorkers timed;
  setup.workers = timed.Wrap(TScrapingThread::Create);

  const int pages = listingPages * (1 + kBenchProducersPerPage);
  const auto start = Clock::now();
  std::shared_ptr<TScraper> run = TScraper::Create(setup);
  run->Resume();
  if (!run->WaitFinished(std::chrono::minutes(10))) {
    std::printf("slow site: not finished in 10 minutes\n");
    std::exit(1);
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  run.reset();
  const std::vector<TimedWorkers::Page> fetched = timed.Pages();
  const double floor = timed.Floor(2 * setup.clock.loopSleep).count();
  double own = 0;
  for (const TimedWorkers::Page& page : fetched) own += page.Own().count();
  const double plain = pages * std::chrono::duration<double>(kPageTime).count();
  std::printf("slow site (every page 0.4 s), %d pages in one category (%zu fetched, their own "
              "time %.3f s on average): wall %.2f s, floor %.2f s (%+.2f%%; goal: within 2%%); "
              "against %d x 0.4 s %+.2f%%\n",
              pages, fetched.size(), fetched.empty() ? 0.0 : own / static_cast<double>(fetched.size()),
              wall, floor, (wall / floor - 1) * 100, pages, (wall / plain - 1) * 100);
}

}  // namespace

// With no arguments every figure; else only those named: "slow", "parser", "whole" (the
// whole runs), so that a profiler can be pointed at one of them.
int main(int argc, char** argv) {
  CurlGlobal curl;
  const auto wanted = [argc, argv](std::string_view name) {
    if (argc < 2) return true;
    for (int i = 1; i < argc; ++i) {
      if (name == argv[i]) return true;
    }
    return false;
  };
  if (wanted("slow")) SlowSite(5);
  if (wanted("parser")) ParserFigures();
  if (!wanted("whole")) return 0;
  for (const int pages : {2, 4}) {
    WholeRun(pages, false);
    WholeRun(pages, true);
  }
  return 0;
}
