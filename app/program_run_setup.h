// The program's run set-up, shared by its front ends: Limit 5, the catalog base URL of the
// settings, fetch workers that use the client certificate "01cert.pem" and key
// "01key.pem" found by the folder rule (app/program_folders.h; the working directory for
// the portable way), the key's pass phrase and the extra trusted CA of the settings,
// proxy.txt in the config folder (the program's own for the portable way), and an .xlsx
// results workbook in the temp folder. The program session (program_session.h) adds the
// journal, the log folder and, for each run, its inputs, the unlocked pass phrase and the
// front end's thread. The certificate and key are looked for once, here.
#pragma once

#include <filesystem>
#include <string>

#include "app/program_folders.h"
#include "fetch/shared_secret.h"
#include "scraper/run_setup.h"

RunSetup ProgramRunSetup(const std::string& baseUrl, const SharedSecret& keyPassphrase,
                         const std::filesystem::path& caFile, const ProgramFolders& folders);
