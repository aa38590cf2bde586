/*
 * Fills in the settings of a run from the caller's values and the folder rule, and supplies the
 * factory for its results workbook.
 */
#include "app/program_run_setup.h"

#include <memory>
#include <utility>

#include "scraper/xlsx_results_workbook.h"

RunSetup ProgramRunSetup(const std::string& baseUrl, const SharedSecret& keyPassphrase,
                         const std::filesystem::path& caFile, const ProgramFolders& folders) {
  RunSetup setup;
  setup.Limit = 5;
  setup.baseUrl = baseUrl;
  const ClientIdentityFiles identity = FindClientIdentity(folders);
  setup.fetch.certFile = identity.certFile;
  setup.fetch.keyFile = identity.keyFile;
  setup.fetch.keyPassphrase = keyPassphrase;
  setup.fetch.caFile = caFile;
  setup.fetch.proxyFile = ProxyFile(folders);
  // Only a factory is stored: no workbook exists until it is called, and each call makes a new one
  // that the caller owns.
  setup.workbook = [](WorkbookLog log) -> std::unique_ptr<ResultsWorkbook> {
    return std::make_unique<XlsxResultsWorkbook>(std::move(log));
  };
  return setup;
}
