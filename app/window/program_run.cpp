/*
 * Builds the two callbacks the window is set up with; each captures what it needs by value, so it
 * can be called long after the function that made it has returned.
 */
#include "app/window/program_run.h"

#include <memory>
#include <utility>

#include "app/interrupted_run.h"
#include "app/key_unlock.h"
#include "app/window/passphrase_dialog.h"
#include "base/log_timestamp.h"
#include "scraper/scraper.h"
#include "scraper/view_front_end.h"

RunMaker ScraperRunMaker(RunSetup setup, std::filesystem::path logDirectory,
                         std::shared_ptr<Keyring> keyring) {
  // Shared, so that copies of the returned function use one unlock. It must be built before the
  // next line empties the pass phrase it takes from the set-up.
  auto unlock = std::make_shared<KeyUnlock>(setup.fetch, std::move(keyring));
  setup.fetch.keyPassphrase = {};  // the unlock holds it now
  return [setup = std::move(setup), logDirectory = std::move(logDirectory), unlock](
             RunView& view, WindowHandOff& handOff,
             std::shared_ptr<const InterruptedRun> continued) -> std::shared_ptr<RunHandle> {
    PassphraseDialogPrompt prompt;
    KeyUnlocking unlocking = unlock->Unlock(&prompt);
    // The null result tells the caller that no run was made; the reason is already in the log.
    if (!unlocking.ready) {
      view.AppendLine(FormatLogTimestamp() + unlocking.refusal);
      return nullptr;
    }
    // A fresh copy for each start: the captured set-up stays as it was for later runs, without a
    // pass phrase.
    RunSetup forThisRun = setup;
    forThisRun.fetch.keyPassphrase = std::move(unlocking.passphrase);
    forThisRun.frontEnd = std::make_shared<ViewFrontEnd>(view, logDirectory, setup.journal);
    forThisRun.handOff = &handOff;
    forThisRun.continued = std::move(continued);
    return TScraper::Create(std::move(forThisRun));
  };
}

RunDismisser ScraperRunDismisser(const RunSetup& setup, std::filesystem::path logDirectory) {
  return [journal = setup.journal, workbook = setup.workbook,
          logDirectory = std::move(logDirectory)](RunView& view, const InterruptedRun& run) {
    if (journal) DismissInterruptedRun(*journal, run, view, logDirectory, workbook);
  };
}
