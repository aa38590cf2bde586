// Figures for a whole run through the command line, printed: producer-scraper-cli as a
// child process over the benchmark catalog (3 categories x N listing pages x 20
// producers) with the program's real timings, writing its .xlsx workbook. The catalog
// server runs in another child process, so the CPU time and peak memory measured are the
// command line's own (all its threads: run, fetch workers with a full TLS handshake per
// page, the main thread printing the run's log), without and with the results store in
// the folder. Compare with bench_run's whole runs, the same runs on the core without a
// front end.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "bench/bench_catalog.h"
#include "tests/catalog_server/catalog_server_process.h"
#include "tests/support/cli_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

namespace fs = std::filesystem;

namespace {

// `withStore` false: the store's file is a folder, so the run goes on without a store, as
// bench_run's run without one.
void WholeRun(int pagesPerCategory, bool withStore) {
  const Catalog catalog = BenchCatalog(3, pagesPerCategory);
  CatalogServerProcess server{CatalogSite(catalog)};
  const TempFolder root("bench-cli");
  const fs::path dir = root.path() / "program", cwd = root.path() / "work",
                 temp = root.path() / "tmp";
  for (const fs::path& folder : {dir, cwd, temp}) fs::create_directory(folder);
  if (!withStore) fs::create_directory(dir / "runs.sqlite");
  for (const char* file : {"01cert.pem", "01key.pem"})
    fs::copy_file(TestCertsDir() / file, cwd / file);
  {
    std::ofstream categories(dir / "categories.txt");
    for (const CatalogCategory& category : catalog.categories)
      categories << category.label << "=" << server.BaseUrl() << category.path << "\n";
  }
  const std::map<std::string, std::string> environment = {
      {"PRODUCER_SCRAPER_BASE_URL", server.BaseUrl()},
      {"PRODUCER_SCRAPER_CA_FILE", (TestCertsDir() / "ca.pem").string()},
      {"PRODUCER_SCRAPER_KEY_PASSPHRASE", TestKeyPassphrase()},
      {"TMPDIR", temp.string()}};

  const int listingPages = 3 * pagesPerCategory;
  const int cards = 3 * 20 * pagesPerCategory;
  const auto start = std::chrono::steady_clock::now();
  CliProcess cli(CliStart{PRODUCER_SCRAPER_CLI,
                          {"--dir", dir.string(), "run", "--output", "bench.xlsx", "0", "1", "2"},
                          cwd,
                          environment,
                          root.path(),
                          false});
  const std::optional<int> status = cli.Wait(std::chrono::minutes(10));
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (status != 0 || !fs::exists(cwd / "bench.xlsx")) {
    std::printf("command-line run %d listing pages + %d cards: failed (status %d)\n", listingPages,
                cards, status.value_or(-1));
    std::exit(1);
  }
  const double floor = PacingFloorSeconds(listingPages + cards);
  std::printf(
      "command-line run %d listing pages + %d cards, %s: wall %.2f s, floor %.2f s (%+.1f%%), "
      "CPU %.2f ms/page, peak RSS %ld KB\n",
      listingPages, cards, withStore ? "with the store" : "without a store", wall, floor,
      (wall / floor - 1) * 100, cli.CpuSeconds() * 1000 / (listingPages + cards),
      cli.PeakKilobytes());
}

}  // namespace

int main() {
  for (const int pages : {2, 4}) {
    WholeRun(pages, false);
    WholeRun(pages, true);
  }
  return 0;
}
