#include "app/window/program_run.h"

#include <memory>
#include <utility>

#include "scraper/scraper.h"
#include "scraper/view_front_end.h"
#include "scraper/xlsx_results_workbook.h"

RunSetup ProgramRunSetup(const std::string& baseUrl, const std::string& keyPassphrase,
                         const std::filesystem::path& caFile,
                         const std::filesystem::path& executableDirectory) {
  RunSetup setup;
  setup.Limit = 5;
  setup.baseUrl = baseUrl;
  setup.fetch.keyPassphrase = keyPassphrase;
  setup.fetch.caFile = caFile;
  setup.fetch.proxyFile = executableDirectory / "proxy.txt";
  setup.workbook = [](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    return std::make_unique<XlsxResultsWorkbook>(std::move(log));
  };
  return setup;
}

RunMaker ScraperRunMaker(RunSetup setup, std::filesystem::path logDirectory) {
  return [setup = std::move(setup), logDirectory = std::move(logDirectory)](
             RunView& view, WindowHandOff& handOff) -> std::shared_ptr<RunHandle> {
    RunSetup forThisRun = setup;
    forThisRun.frontEnd = std::make_shared<ViewFrontEnd>(view, logDirectory);
    forThisRun.handOff = &handOff;
    return TScraper::Create(std::move(forThisRun));
  };
}
