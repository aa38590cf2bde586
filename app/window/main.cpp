// The program entry: the library set-up, the settings, the program's folders and session,
// the main window, its first-show checks, the workbooks earlier versions left in the temp
// folder, the window in its remembered place, the offer of an interrupted run and the
// event loop. The command line is not read.
#include <exception>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include <QApplication>
#include <QMessageBox>

#include "app/environment_check.h"
#include "app/file_size_limit.h"
#include "app/keyring.h"
#include "app/program_folders.h"
#include "app/program_session.h"
#include "app/program_version.h"
#include "app/results_opener.h"
#include "app/settings.h"
#include "app/window/main_window.h"
#include "app/window/message_box.h"
#include "app/window/qt_text.h"
#include "app/window/termination_signals.h"
#include "base/log_timestamp.h"
#include "fetch/curl_global.h"

namespace {

int RunWindow(EnvironmentSettings environment) {
  // Installed in the install prefix's bin folder, else portable; an installed program's
  // folders are made here when missing, or tightened (what then cannot use them says so
  // itself).
  const ProgramFolders folders = ChooseProgramFolders(ExecutableDirectory());
  for (const std::string& note : CreateProgramFolders(folders))
    std::cerr << "producer-scraper: " << note << '\n';
  SessionSetup setup;
  setup.environment = std::move(environment);
  setup.frontEnd = [opener = DesktopResultsOpener()](RunSetup& runs) { runs.openResults = opener; };
  setup.openFolder = DesktopResultsOpener();
  ProgramSession session(folders, std::move(setup), OpenDesktopKeyring());
  TMainForm form({{}, &session, nullptr});
  // SIGTERM, SIGINT and SIGHUP close every window, as the user closing them would (the main
  // window too while it is not shown yet, so that its first-show questions end).
  const TerminationSignals terminationSignals([&form] {
    QApplication::closeAllWindows();
    form.close();
  });
  if (!form.FormShow() || terminationSignals.Received()) return 0;
  session.RemoveLeftovers();  // what killed instances left in the temp folder
  for (const std::string& line : session.GatherEarlierResults())
    form.AppendLine(FormatLogTimestamp() + ": " + line);
  form.ShowInItsPlace();
  form.OfferInterruptedRun();
  if (terminationSignals.Received()) return 0;  // it closed the window while asking
  return QApplication::exec();
}

}  // namespace

int main(int argc, char** argv) {
  // Before any thread: the transfer library's global set-up, and the settings, which take
  // the pass phrase out of the environment so that no child process inherits it.
  std::optional<CurlGlobal> curl;
  try {
    curl.emplace();
  } catch (const std::exception& error) {
    std::cerr << "producer-scraper: " << error.what() << '\n';
    return 1;
  }
  EnvironmentSettings environment = TakeEnvironmentSettings();
  const std::string title = ApplicationTitle(EffectiveSettings({}, {}, environment).displayName);
  FailWritesPastFileSizeLimit();

  QApplication application(argc, argv);
  QApplication::setApplicationName("producer-scraper");
  QApplication::setApplicationVersion(Q(ProgramVersion()));
  // Names the desktop entry, so that the desktop shows the window with the program's icon.
  QGuiApplication::setDesktopFileName(Q(DesktopEntryId()));
  try {
    return RunWindow(std::move(environment));
  } catch (const std::exception& error) {
    ShowCentredMessage(title, error.what(), QMessageBox::Critical);
    return 1;
  }
}
