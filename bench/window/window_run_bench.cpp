// Figures for a whole run through the real window, printed: the program's own run set-up
// and timings (100 ms loop sleeps, 5 listing workers), the real main window shown on the
// Qt platform that QT_QPA_PLATFORM names (offscreen by default; xcb under Xvfb), the
// real fetch workers with a full TLS handshake per page and the real .xlsx workbook. The
// catalog server runs in a child process, so what is measured is the program's own:
// wall time against the pacing floor, CPU per page of the whole process, of the window
// thread and of Qt's pooled threads (the rest is the core: run thread, fetch workers),
// context switches per page and peak memory.
//
//   bench_window_run [CATEGORIES [LISTING_PAGES_PER_CATEGORY]]   (default 5 4: 420 pages)
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>

#include "app/program_folders.h"
#include "app/program_run_setup.h"
#include "app/program_session.h"
#include "app/results_opener.h"
#include "app/window/main_window.h"
#include "bench/bench_catalog.h"
#include "bench/process_usage.h"
#include "bench/tls_group.h"
#include "bench/window/thread_census.h"
#include "fetch/curl_global.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/catalog_server/catalog_server_process.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

namespace {

using Clock = std::chrono::steady_clock;

struct Size {
  int categories = 5;
  int listingPagesPerCategory = 4;
  int ListingPages() const { return categories * listingPagesPerCategory; }
  int Cards() const { return ListingPages() * kBenchProducersPerPage; }
  int Pages() const { return ListingPages() + Cards(); }
};

Size ReadSize(int argc, char** argv) {
  Size size;
  if (argc > 1) size.categories = std::atoi(argv[1]);
  if (argc > 2) size.listingPagesPerCategory = std::atoi(argv[2]);
  if (size.categories < 1 || size.listingPagesPerCategory < 1) {
    std::fprintf(stderr, "usage: %s [CATEGORIES [LISTING_PAGES_PER_CATEGORY]]\n", argv[0]);
    std::exit(2);
  }
  return size;
}

struct Folders {
  TempFolder executable{"bench-window-program"};
  TempFolder results{"bench-window-results"};
};

// The program's session, as the program entry makes it, on the test certificates.
std::unique_ptr<ProgramSession> Session(const std::string& baseUrl, const Folders& folders) {
  const ProgramFolders programFolders = PortableFolders(folders.executable.path());
  Settings settings;
  settings.baseUrl = baseUrl;
  settings.keyPassphrase = SharedSecret::Copy(TestKeyPassphrase());
  settings.caFile = TestCertsDir() / "ca.pem";
  RunSetup run = ProgramRunSetup(settings, programFolders, folders.results.path());
  run.fetch.certFile = TestCertsDir() / "01cert.pem";
  run.fetch.keyFile = TestCertsDir() / "01key.pem";
  run.workbook = [folder = folders.results.path()](WorkbookLog log) {
    return std::make_unique<XlsxResultsWorkbook>(std::move(log), folder);
  };
  run.openResults = DesktopResultsOpener("true");
  return std::make_unique<ProgramSession>(programFolders, std::move(run), nullptr);
}

void WriteCategories(const Catalog& catalog, const std::string& baseUrl, const Folders& folders) {
  std::ofstream file(folders.executable.path() / "categories.txt");
  for (const CatalogCategory& category : catalog.categories) {
    file << category.label << "=" << baseUrl << category.path << "\n";
  }
}

// Handles the window's events until the run has finished, looking twice a second.
bool RunToItsEnd(TMainForm& form, std::chrono::minutes bound) {
  QEventLoop loop;
  QTimer look;
  const auto until = Clock::now() + bound;
  QObject::connect(&look, &QTimer::timeout, &loop, [&] {
    const bool finished = form.CurrentRun() && form.ShownLogEnded();
    if (finished || Clock::now() > until) loop.quit();
  });
  look.start(500);
  loop.exec();
  return form.CurrentRun() && form.ShownLogEnded();
}

}  // namespace

int main(int argc, char** argv) {
  const Size size = ReadSize(argc, argv);
  const Catalog catalog = BenchCatalog(size.categories, size.listingPagesPerCategory);
  CatalogServerProcess server{CatalogSite(catalog)};  // before any thread
  CurlGlobal curl;
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);

  const Folders folders;
  WriteCategories(catalog, server.BaseUrl(), folders);
  const std::unique_ptr<ProgramSession> session = Session(server.BaseUrl(), folders);
  TMainForm form({"bench.test", session.get(), nullptr});
  form.LoadCatsList();
  form.show();
  form.CatsListBox->selectAll();
  form.CheckBox1->setChecked(false);

  ThreadCensus census;
  const double cpuBefore = CpuSeconds();
  const double windowCpuBefore = ThreadCpuSeconds();
  const long switchesBefore = ContextSwitches();
  const long windowSwitchesBefore = ThreadContextSwitches();
  const auto start = Clock::now();
  form.StartButton->click();
  if (!RunToItsEnd(form, std::chrono::minutes(30))) {
    std::printf("the run did not finish in 30 minutes\n");
    return 1;
  }
  const double wall = std::chrono::duration<double>(Clock::now() - start).count();
  const double windowCpu = ThreadCpuSeconds() - windowCpuBefore;
  const long windowSwitches = ThreadContextSwitches() - windowSwitchesBefore;
  census.Stop();
  const ThreadFigures own = census.Own();
  const ThreadFigures pooled = census.Pooled();
  const double cpu = CpuSeconds() - cpuBefore - own.cpuSeconds;
  const long switches = ContextSwitches() - switchesBefore - own.contextSwitches;

  const int pages = size.Pages();
  const double floor = PacingFloorSeconds(pages);
  const auto perPage = [pages](double seconds) { return seconds * 1000 / pages; };
  const auto switchesPerPage = [pages](long count) { return static_cast<double>(count) / pages; };
  std::printf("windowed run on %s, %d listing pages + %d cards, %zu log lines\n",
              QGuiApplication::platformName().toUtf8().constData(), size.ListingPages(),
              size.Cards(), form.LogLines().size());
  std::printf("  TLS key exchange: %s\n", NegotiatedTlsGroup(server.Port()).c_str());
  std::printf("  wall %.2f s, pacing floor %.2f s (%+.2f%%)\n", wall, floor,
              (wall / floor - 1) * 100);
  std::printf("  CPU per page: %.3f ms in all = window thread %.3f + Qt's pooled threads %.3f "
              "+ core %.3f\n",
              perPage(cpu), perPage(windowCpu), perPage(pooled.cpuSeconds),
              perPage(cpu - windowCpu - pooled.cpuSeconds));
  std::printf("  context switches per page: %.1f in all, window thread %.1f, pooled threads "
              "%.1f (%d pooled threads started)\n",
              switchesPerPage(switches), switchesPerPage(windowSwitches),
              switchesPerPage(pooled.contextSwitches), census.PooledThreadsSeen());
  std::printf("  peak RSS %ld KB\n", PeakKilobytes());
  return 0;
}
