// The program's run set-up, shared by its front ends: Limit 5, the catalog base URL of the
// settings, fetch workers that use the client certificate and key of the settings (by
// default "01cert.pem" and "01key.pem") found by the folder rule (app/program_folders.h;
// the working directory for the portable way), the key's pass phrase and the extra trusted
// CA of the settings, proxy.txt in the config folder (the program's own for the portable
// way), and an .xlsx results workbook that ends up in `resultsFolder`
// (results_folder_workbook.h). The program session (program_session.h) adds the journal,
// the log folder, the front end's parts and, for each run, its inputs, the unlocked pass
// phrase and the front end's thread. The certificate and key are looked for once, here.
#pragma once

#include <filesystem>

#include "app/program_folders.h"
#include "app/settings.h"
#include "scraper/run_setup.h"

RunSetup ProgramRunSetup(const Settings& settings, const ProgramFolders& folders,
                         const std::filesystem::path& resultsFolder);
