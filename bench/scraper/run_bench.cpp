// Figures for the scraping run, printed: the card parser and the listing page step on
// realistic 100 KB pages (pages per second), and whole runs over a local catalog of 3
// categories x N listing pages x 20 producers with the program's real timings (100 ms
// loop sleeps). The catalog server runs in a child process, so the CPU time and memory
// measured are the run's own (run thread, fetch workers with a full TLS handshake per
// page, window thread, real .xlsx workbook).
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/bench_catalog.h"
#include "bench/process_usage.h"
#include "fetch/curl_global.h"
#include "scraper/card_parser.h"
#include "scraper/listing_page.h"
#include "scraper/scraper.h"
#include "scraper/view_front_end.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_server_process.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/support/plain_run_view.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"
#include "tests/support/test_window_thread.h"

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

void WholeRun(int pagesPerCategory) {
  const Catalog catalog = BenchCatalog(3, pagesPerCategory);
  CatalogServerProcess server{CatalogSite(catalog)};
  TestWindowThread window;
  std::vector<std::optional<std::string>> selection;
  for (const auto& category : catalog.categories) selection.push_back(server.BaseUrl() + category.path);
  PlainRunView view(std::move(selection));
  const TempFolder logFolder("bench-run-logs");
  const std::filesystem::path& logDir = logFolder.path();

  RunSetup setup;
  setup.frontEnd = std::make_shared<ViewFrontEnd>(view, logDir);
  setup.handOff = &window.HandOff();
  setup.baseUrl = server.BaseUrl();
  setup.fetch = TestClientFetchConfig();
  setup.fetch.proxyFile = logDir / "no-proxy.txt";
  setup.workbook = [](WorkbookLog log) { return std::make_unique<XlsxResultsWorkbook>(std::move(log)); };

  const int listingPages = 3 * pagesPerCategory;
  const int cards = 3 * 20 * pagesPerCategory;
  const long peakBefore = PeakKilobytes();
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
  run.reset();
  const double cpu = CpuSeconds() - cpuBefore;
  const long switches = ContextSwitches() - switchesBefore;
  const long peakAfter = PeakKilobytes();

  const int pages = listingPages + cards;
  const double floor = PacingFloorSeconds(pages);
  std::printf("whole run %d listing pages + %d cards: wall %.2f s, floor %.2f s (%+.1f%%), "
              "CPU %.2f ms/page, %.1f context switches/page, peak RSS %ld KB (+%ld KB, "
              "%.0f KB per 1,000 records)\n",
              listingPages, cards, wall, floor, (wall / floor - 1) * 100, cpu * 1000 / pages,
              static_cast<double>(switches) / pages, peakAfter, peakAfter - peakBefore,
              static_cast<double>(peakAfter - peakBefore) * 1000.0 / cards);
  for (const std::filesystem::path& shown : view.Shown()) std::filesystem::remove_all(shown.parent_path());
}

}  // namespace

int main() {
  CurlGlobal curl;
  ParserFigures();
  WholeRun(2);
  WholeRun(4);
  return 0;
}
