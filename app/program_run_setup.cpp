/*
 * Builds the run set-up from the settings, the folders and the results folder, leaving fields it
 * does not name at their defaults.
 */
#include "app/program_run_setup.h"

#include "app/results_folder_workbook.h"

RunSetup ProgramRunSetup(const Settings& settings, const ProgramFolders& folders,
                         const std::filesystem::path& resultsFolder) {
  RunSetup setup;
  setup.Limit = 5;
  setup.baseUrl = settings.baseUrl;
  const ClientIdentityFiles identity = FindClientIdentity(folders, settings.certificate, settings.key);
  // Both paths come from one lookup, so relative names end up in the same folder.
  setup.fetch.certFile = identity.certFile;
  setup.fetch.keyFile = identity.keyFile;
  setup.fetch.keyPassphrase = settings.keyPassphrase;
  setup.fetch.caFile = settings.caFile;
  setup.fetch.proxyFile = ProxyFile(folders);
  setup.workbook = ResultsFolderWorkbooks(resultsFolder);
  setup.reuseConnections = settings.reuseConnections;
  return setup;
}
