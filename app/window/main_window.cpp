/*
 * Puts the main window together and carries what the user does to a run and what the run reports
 * back to the widgets. A start goes through RunControl to MakeRun, which has the session make the
 * run and gives its log to ShowLog. The log's wake-ups are queued to the window thread, where
 * TakeNews moves new lines, progress and state into the widgets, and displayTimer_ paints them
 * together at its next tick. locksRunControls_ holds from ShowLog until TakeNews sees the end of
 * the run. Closing requests a stop on closing_, which the first-show steps and the offer of an
 * interrupted run check after their dialogs. FormShow comes first and decides whether the window
 * is shown at all.
 */
#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QGuiApplication>
#include <QPointer>
#include <QScreen>

#include "app/category_selection.h"
#include "app/interrupted_run.h"
#include "app/messages.h"
#include "app/window/anchored_geometry.h"
#include "app/window/message_box.h"
#include "app/window/passphrase_dialog.h"
#include "app/window/qt_text.h"
#include "app/window/settings_dialog.h"
#include "app/window/window_fonts.h"
#include "base/log_timestamp.h"
#include "scraper/progress_display.h"

namespace {

constexpr char kCaptionPrefix[] = "Парсер производителей с сайта ";

}  // namespace

// The prefix ends in a space, so the name is joined as it is: "example.org" gives "Парсер
// производителей с сайта example.org".
std::string ApplicationTitle(std::string_view displayName) {
  return std::string(kCaptionPrefix) + std::string(displayName);
}

// The widgets, the timer and the notifier are children of the window, which deletes them.
// DisplayName() reads setup_ while the members are still being initialised, so setup_ must be
// initialised before notifier_. The notifier keeps the title made here, while the window's own
// title can change in OpenSettings.
TMainForm::TMainForm(MainFormSetup setup)
    : ProgressBar(new RunProgressBar(this)),
      LogsMemo(new RunLogMemo(this)),
      Label2(new QLabel(this)),
      StartButton(new QPushButton(this)),
      StopButton(new QPushButton(this)),
      PauseButton(new QPushButton(this)),
      ResumeTimer(new QTimer(this)),
      CheckBox1(new QCheckBox(this)),
      SkipKnownBox(new QCheckBox(this)),
      Label1(new QLabel(this)),
      CatsListBox(new CategoryListBox(this)),
      SettingsButton(new QPushButton(this)),
      HistoryButton(new QPushButton(this)),
      setup_(std::move(setup)),
      handOff_([this] {
        // Queued, so the step runs later from the window's event loop, whichever thread handed it
        // over. With `this` as the context, Qt drops a call still waiting when the window is
        // destroyed.
        QMetaObject::invokeMethod(
            this,
            [this] {
              handOff_.RunPending();
              if (shownLog_) ShowNews(shownLog_);  // what the run's step logged, at once
            },
            Qt::QueuedConnection);
      }),
      runControl_(std::make_unique<RunControl>(*this, [this] { return MakeRun(nullptr); })),
      notices_(setup_.longRun),
      notifier_(new DesktopNotifier(
          Q(ApplicationTitle(DisplayName())),
          [this](const std::optional<std::filesystem::path>& results) { ActOnNotice(results); },
          this)) {
  // A setup that brings its own reader keeps it; otherwise the lists come from the session. The
  // history window gets the same reader later, so both read the categories alike.
  if (!setup_.readCategories)
    setup_.readCategories = [session = setup_.session] { return session->ReadCategories(); };
  setWindowTitle(Q(ApplicationTitle(DisplayName())));
  SetUpControls();
  SetUpTabOrder();
  ConnectHandlers();
  displayTimer_.setSingleShot(true);
  displayTimer_.setInterval(kDisplayInterval);
  connect(&displayTimer_, &QTimer::timeout, this, [this] { ShowRunChanges(); });
  reloadTimer_.setSingleShot(true);
  reloadTimer_.setInterval(kReloadDelay);
  connect(&reloadTimer_, &QTimer::timeout, this, [this] { ReloadCatsList(); });
  // start() on a running timer begins its interval anew, so a burst of file events, such as an
  // editor's several writes for one save, ends in a single reload kReloadDelay after the last of
  // them.
  const auto changed = [this] { reloadTimer_.start(); };
  connect(&categoryWatcher_, &QFileSystemWatcher::directoryChanged, this, changed);
  connect(&categoryWatcher_, &QFileSystemWatcher::fileChanged, this, changed);
  // Qt delivers no resize event to a window that is not shown yet, so the controls are placed here
  // by hand and have their positions before the first show.
  resize(kClientWidth, kClientHeight);
  PlaceControls();
}

// AbandonRun comes before the wait because threads such as ActOnNotice's hold closing_'s token:
// without the stop request the wait could last until their work ended by itself.
TMainForm::~TMainForm() {
  AbandonRun();
  // No thread of the session may reach the window's queue or post to it once it is gone.
  if (setup_.session != nullptr) setup_.session->WaitForThreads();
}

void TMainForm::SetUpControls() {
  setAutoFillBackground(true);
  QPalette buttonFace = palette();
  // The window's background takes the colour of button faces; setAutoFillBackground has it filled
  // from this palette.
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setFont(WindowFont());
  ProgressBar->setFont(WindowFont());  // a style sheet keeps a widget from inheriting fonts

  Label2->setText(Q("Логи"));
  Label1->setText(Q("Рубрикатор"));
  LogsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Only the program writes the log; the user reads, selects, copies and scrolls it.
  LogsMemo->setReadOnly(true);
  // Must follow setReadOnly, which sets interaction flags of its own and would replace these.
  LogsMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  LogsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  // Tab leaves the memo for the next control instead of being kept by the text widget, so the
  // chain in SetUpTabOrder does not end here.
  LogsMemo->setTabChangesFocus(true);
  StartButton->setText(Q("СТАРТ"));
  StartButton->setFont(StartButtonFont());
  StopButton->setText(Q("стоп"));
  PauseButton->setText(Q("пауза"));
  CheckBox1->setText(Q("Тестовая выгрузка"));
  // A start is a test export until the user clears the box.
  CheckBox1->setChecked(true);
  SettingsButton->setText(Q("Настройки…"));
  HistoryButton->setText(Q("История…"));
  SkipKnownBox->setText(Q("Только новые карточки"));
  SkipKnownBox->setChecked(false);
  ResumeTimer->stop();
}

// Each call puts its second control right after its first, so every pair begins where the one
// before ended. Without the chain the order would be that of creation, which has the stop button
// before the pause button.
void TMainForm::SetUpTabOrder() {
  setTabOrder(StartButton, PauseButton);
  setTabOrder(PauseButton, StopButton);
  setTabOrder(StopButton, LogsMemo);
  setTabOrder(LogsMemo, CheckBox1);
  setTabOrder(CheckBox1, SkipKnownBox);
  setTabOrder(SkipKnownBox, CatsListBox);
  setTabOrder(CatsListBox, SettingsButton);
  setTabOrder(SettingsButton, HistoryButton);
}

void TMainForm::ConnectHandlers() {
  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
  connect(PauseButton, &QPushButton::clicked, this, [this] { PauseButtonClick(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(ResumeTimer, &QTimer::timeout, this, [this] { ResumeTimerTimer(); });
  connect(SettingsButton, &QPushButton::clicked, this, [this] { OpenSettings(false); });
  connect(HistoryButton, &QPushButton::clicked, this, [this] { HistoryButtonClick(); });
}

// Each control is placed from its design rectangle, not from where it stands now, so repeated
// resizing adds up no rounding errors. A control anchored on opposite sides stretches: in a window
// 100 pixels wider and 50 higher than the design, the memo grows from 595x369 to 695x419, while
// the category list stays 257 wide and grows from 438 to 488.
void TMainForm::PlaceControls() {
  using enum Anchor;
  struct Placement {
    QWidget* control;
    QRect design;
    Anchors anchors;
  };
  const Placement placements[] = {
      {ProgressBar, QRect(0, 471, 874, 17), AnchoredTo({Left, Right, Bottom})},
      {Label2, QRect(271, 77, 24, 13), Anchors{}},
      {Label1, QRect(8, 8, 60, 13), Anchors{}},
      {LogsMemo, QRect(271, 96, 595, 369), AnchoredTo({Left, Top, Right, Bottom})},
      {StartButton, QRect(271, 8, 214, 63), Anchors{}},
      {StopButton, QRect(597, 46, 75, 25), Anchors{}},
      {PauseButton, QRect(504, 46, 75, 25), Anchors{}},
      {CheckBox1, QRect(504, 8, 125, 17), Anchors{}},
      {SkipKnownBox, QRect(504, 27, 176, 17), Anchors{}},
      {CatsListBox, QRect(8, 27, 257, 438), AnchoredTo({Left, Top, Bottom})},
      {SettingsButton, QRect(690, 8, 176, 25), Anchors{}},
      {HistoryButton, QRect(690, 46, 176, 25), Anchors{}},
  };
  const QSize designClient(kClientWidth, kClientHeight);
  for (const Placement& placement : placements) {
    placement.control->setGeometry(
        AnchoredRect(placement.design, placement.anchors, designClient, size()));
  }
}

void TMainForm::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  PlaceControls();
}

// Closing ends a going run without asking. The place is saved before the base class handles the
// event, while the window still has its geometry.
void TMainForm::closeEvent(QCloseEvent* event) {
  AbandonRun();
  if (history_ != nullptr) history_->close();
  // For a maximized window the place it would return to is kept, with the flag beside it. A window
  // of 900x520 at (100, 80), then maximized, is remembered as exactly that rectangle and true, not
  // as the size of the screen.
  const QRect place = isMaximized() ? normalGeometry() : geometry();
  const WindowPlace remembered{place.x(), place.y(), place.width(), place.height(), isMaximized()};
  // A place that cannot be written is only not remembered.
  (void)setup_.session->SaveSettings([&remembered](SettingsValues& values) { values.window = remembered; });
  QWidget::closeEvent(event);
}

// A name given in the setup wins over the settings until the settings dialog is accepted, which
// clears it.
std::string TMainForm::DisplayName() const {
  return setup_.displayName.empty() ? setup_.session->CurrentSettings().displayName
                                    : setup_.displayName;
}

// The remembered place is used only if one screen shows at least 100x50 pixels of it. A window 874
// wide saved at x = 1900 has 20 pixels left on a lone screen 1920 wide, so it is shown where the
// system puts it. This covers a screen unplugged or made smaller since the last close.
void TMainForm::ShowInItsPlace() {
  if (const std::optional<WindowPlace>& place = setup_.session->FileSettings().window) {
    const QRect wanted(place->x, place->y, place->width, place->height);
    for (const QScreen* screen : QGuiApplication::screens()) {
      const QRect seen = screen->availableGeometry().intersected(wanted);
      if (seen.width() < 100 || seen.height() < 50) continue;  // too little of it to grab
      // Set before maximizing too, so that leaving the maximized state returns the window to this
      // rectangle.
      setGeometry(wanted);
      if (place->maximized) return showMaximized();
      break;
    }
  }
  show();
}

// exec() runs an event loop of its own, so the window can be asked to close while the dialog is
// open; FormShow therefore checks closing_ after this returns. A cancelled dialog leaves the name
// and the title as they were.
void TMainForm::OpenSettings(bool firstStart) {
  SettingsDialog dialog(*setup_.session, firstStart, this);
  if (dialog.exec() != QDialog::Accepted) return;
  setup_.displayName.clear();  // the settings' from now on
  setWindowTitle(Q(ApplicationTitle(DisplayName())));
}

// Called on closing and again from the destructor, so each step has to bear being repeated. The
// stop request cannot be taken back: after it the window is only on its way out. The log's watcher
// is removed so that it queues no more calls to the window.
void TMainForm::AbandonRun() {
  closing_.request_stop();
  handOff_.ReleaseAll();
  if (shownLog_) shownLog_->Watch(nullptr);
  if (runControl_ && runControl_->CurrentRun()) runControl_->CurrentRun()->Abandon();
}

// False means the program is to end without showing the window: the session refused the place, or
// the window was closed during a question. A category list that cannot be loaded is reported and
// does not stop the start.
bool TMainForm::FormShow() {
  if (const std::optional<SessionNotice> refusal = setup_.session->PlaceRefusal()) {
    ShowNotice(*refusal);
    return false;
  }
  if (const std::optional<SessionNotice> notice = setup_.session->SettingsNotice()) ShowNotice(*notice);
  // Without a site nothing can be fetched: it is asked for before anything else.
  if (!closing_.stop_requested() && setup_.session->NeedsSite()) OpenSettings(true);
  if (closing_.stop_requested()) return false;  // closed while it asked: the program ends
  try {
    LoadCatsList();
  } catch (...) {
    ShowLoadError(std::current_exception());
  }
  WatchCategoryFile();
  return true;
}

// As a toolkit's default error display does: the error's message in a box, then on.
void TMainForm::ShowLoadError(const std::exception_ptr& error) {
  std::string text = "Неизвестная ошибка";
  try {
    // An exception_ptr can be examined only by throwing it again. What is not a std::exception
    // carries no message to read and keeps the general text.
    std::rethrow_exception(error);
  } catch (const std::exception& known) {
    text = known.what();
  } catch (...) {
  }
  ShowNotice({SessionNotice::Kind::Error, {}, text, {}, {}, {}});
}

void TMainForm::ShowNotice(const SessionNotice& notice) {
  const QMessageBox::Icon icon = notice.kind == SessionNotice::Kind::Warning ? QMessageBox::Warning
                                 : notice.kind == SessionNotice::Kind::Error ? QMessageBox::Critical
                                                                             : QMessageBox::NoIcon;
  const std::string caption = notice.caption.empty() ? windowTitle().toStdString() : notice.caption;
  // A notice that names a folder gets a second button that opens it; the others have only the
  // message.
  if (notice.folder.empty()) return ShowCentredMessage(caption, notice.text, icon);
  if (ShowCentredMessageOffering(caption, notice.text, icon, "Открыть папку")) OpenFolder(notice.folder);
}

void TMainForm::OpenFolder(const std::filesystem::path& folder) {
  // The answer may come on another thread and after the window is gone. The QPointer is therefore
  // only carried along there and is tested in the queued call, on the window thread, where the
  // window is also destroyed.
  const QPointer<TMainForm> self(this);
  setup_.session->OpenFolder(folder, [self, folder](bool opened) {
    if (opened) return;
    // The application is the context here, not the window, since naming the window would mean
    // touching it before the test.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, folder] {
          if (self)
            ShowCentredMessage(self->windowTitle().toStdString(),
                               "Не удалось открыть папку «" + folder.string() + "», откройте её сами",
                               QMessageBox::Warning);
        },
        Qt::QueuedConnection);
  });
}

// The folder is watched to hear of the file being created, replaced or removed, the file itself to
// hear of writes in place. Each reload calls this again to take up a file that has appeared since;
// paths already watched are skipped.
void TMainForm::WatchCategoryFile() {
  const std::filesystem::path folder = setup_.session->Folders().configFolder;
  const std::filesystem::path file = folder / kCategoryFileName;
  if (!categoryWatcher_.directories().contains(QString::fromStdString(folder.string())))
    categoryWatcher_.addPath(QString::fromStdString(folder.string()));
  // An editor that saves by replacing the file leaves the watch on the old one.
  std::error_code ignored;
  // A path that does not exist cannot be watched. The overload with an error code makes a failed
  // look count as "not there" instead of throwing.
  if (std::filesystem::exists(file, ignored) &&
      !categoryWatcher_.files().contains(QString::fromStdString(file.string())))
    categoryWatcher_.addPath(QString::fromStdString(file.string()));
}

// The flag covers the time between the run's finish and the moment its last news is shown, when
// the controls still hold the run's choice.
bool TMainForm::RunGoing() const {
  const std::shared_ptr<RunHandle>& run = runControl_->CurrentRun();
  return locksRunControls_ || (run && !run->Finished());
}

// A change during a run is only noted, and TakeNews makes up for it at the end. A missing file
// empties the list; one that cannot be read leaves the old entries without a message, unlike
// LoadCatsList; equal entries leave the list untouched.
void TMainForm::ReloadCatsList() {
  WatchCategoryFile();
  if (RunGoing()) {
    reloadPending_ = true;
    return;
  }
  reloadPending_ = false;
  const CategoryList list = setup_.readCategories();
  if (list.missing) {
    CatsListBox->ShowEntries({});
  } else if (list.loaded && list.entries != CatsListBox->Entries()) {
    CatsListBox->ShowEntriesKeepingSelection(list.entries);
  }
}

void TMainForm::LoadCatsList() {
  const CategoryList list = setup_.readCategories();
  if (list.loaded) {
    CatsListBox->ShowEntries(list.entries);
  } else if (list.notice) {
    ShowNotice(*list.notice);
  }
}

// Only the run's outline is read for the question; its content once it is answered.
void TMainForm::OfferInterruptedRun() {
  const std::optional<ClaimedRunOutline> claimed = setup_.session->ClaimInterruptedRunOutline();
  if (!claimed) return;
  const bool yes = AskCentredQuestion(messages::kInterruptedRunCaption,
                                      InterruptedRunQuestion(*claimed, CatsListBox->Entries()),
                                      messages::kYes, messages::kNo);
  if (closing_.stop_requested()) return;  // the program is quitting: no answer
  if (yes) {
    ContinueClaimedRun(setup_.session->ClaimedRunContent(claimed->id));
  } else {
    // The log of the dismissal is shown with false, because no run is going and the controls stay
    // usable.
    ShowLog(setup_.session->DismissClaimedRun(claimed->id, closing_.get_token()), false);
  }
}

void TMainForm::ContinueClaimedRun(StoreResult<std::shared_ptr<const InterruptedRun>> claimed) {
  if (!claimed) {
    AppendLine(FormatLogTimestamp() + ": Не удалось прочитать прерванную выгрузку: " + claimed.reason());
    return;
  }
  // The controls take the run's choice before the start. If the start is refused, MakeRun puts the
  // user's own choice back.
  ShowRunsChoice(**claimed);
  runControl_->Start([this, run = *claimed] { return MakeRun(run); });
}

// The window is made at the first click and kept; later clicks read the runs again and bring it to
// the front. It gets a plain pointer to storedRuns_, which has to stay alive while the window uses
// it.
void TMainForm::HistoryButtonClick() {
  if (history_ == nullptr) {
    storedRuns_ = std::make_unique<StoredRuns>(*setup_.session);
    RunHistorySetup history;
    history.runs = storedRuns_.get();
    history.readCategories = setup_.readCategories;
    history.continueRun = [this](std::shared_ptr<const InterruptedRun> run) {
      ContinueClaimedRun(std::move(run));
    };
    history.chooseFile = setup_.chooseFile;
    history.abandon = closing_.get_token();
    history_ = new RunHistoryWindow(std::move(history), this);
    // SetRunControlsEnabled reaches only a history window that already exists, so one opened in
    // the middle of a run is told here.
    history_->SetRunGoing(locksRunControls_);
  } else {
    history_->Refresh();
  }
  history_->show();
  history_->raise();
  history_->activateWindow();
}

// A notice's default action: the run's results opened on a thread of the session's (the
// opener may take a few seconds), or, without results, the window brought up.
void TMainForm::ActOnNotice(const std::optional<std::filesystem::path>& results) {
  if (!results) {
    showNormal();
    raise();
    activateWindow();
    return;
  }
  // The thread gets copies of the opener, the path and the stop token and nothing of the window,
  // so it touches no widget. The token tells the opener when the window closes.
  setup_.session->StartThread([open = setup_.session->RunTemplate().openResults, file = *results,
                               abandon = closing_.get_token()] {
    if (open) (void)open(file, abandon);
  });
}

void TMainForm::ShowRunsChoice(const InterruptedRun& run) {
  // Saved before the lines below overwrite the selection and both boxes. Rows are kept, not
  // addresses, so the choice fits only the list as it is now.
  usersChoice_ = Choice{CatsListBox->SelectedRows(), CheckBox1->isChecked(), SkipKnownBox->isChecked()};
  CatsListBox->SelectRows(
      SelectionOfUrls(CatsListBox->Entries(), run.start.listingUrls, run.start.baseUrl + "/producers"));
  CheckBox1->setChecked(run.start.testExport);
  SkipKnownBox->setChecked(run.start.skipKnown);
}

// Does nothing after an ordinary run, which saved no choice, and works once for each saved one.
void TMainForm::RestoreUsersChoice() {
  if (!usersChoice_) return;
  CatsListBox->SelectRows(usersChoice_->rows);
  CheckBox1->setChecked(usersChoice_->testExport);
  SkipKnownBox->setChecked(usersChoice_->skipKnown);
  usersChoice_.reset();
}

// The inputs are read at the click; a start that may not go ahead logs why in the memo.
std::shared_ptr<RunHandle> TMainForm::MakeRun(std::shared_ptr<const InterruptedRun> continued) {
  RunRequest request;
  // Only a fresh run takes its inputs from the controls; a continued one brings them in its own
  // record.
  if (!continued) {
    request.inputs = {CatsListBox->SelectedListingUrls(), CheckBox1->isChecked(),
                      SkipKnownBox->isChecked(), {}};
    request.labels = CatsListBox->SelectedLabels();
  }
  request.continued = std::move(continued);
  // Lives only until this method returns, so the prompt can be used only while the session is
  // making the run.
  PassphraseDialogPrompt prompt;
  request.prompt = &prompt;
  request.handOff = &handOff_;
  request.resumeTimer = this;
  MadeRun made = setup_.session->MakeRun(request);
  if (!made.run) {
    // The refusal is joined directly to the time stamp, so it has to bring its own separator. The
    // null result tells RunControl that there is no run.
    AppendLine(FormatLogTimestamp() + made.refusal);
    RestoreUsersChoice();
    return nullptr;
  }
  ShowLog(made.run->Log(), true);
  return made.run;
}

// The old log loses its watcher before the new one takes its place, and all that is counted per
// log starts from zero. The controls are only locked here; giving them back is left to TakeNews.
void TMainForm::ShowLog(std::shared_ptr<RunLog> log, bool runControlsLocked) {
  if (shownLog_) shownLog_->Watch(nullptr);
  shownLog_ = std::move(log);
  shownLines_ = 0;
  shownProgress_ = {};
  shownState_ = RunState::Created;
  locksRunControls_ = runControlsLocked;
  historyHasRun_ = false;
  if (runControlsLocked) {
    notices_.Begin(RunNoticeWatch::Clock::now());
  } else {
    notices_.End();
  }
  LogsMemo->ClearLines();
  // Lines the log already holds may have come before the watcher was set, so a tick is asked for
  // without waiting for a wake-up.
  ShowSoon();
  if (runControlsLocked) SetRunControlsEnabled(false);
  // The log keeps the callback, so a shared pointer in it would keep the log alive for good. A
  // queued call whose log is gone does nothing, and TakeNews turns away one whose log has been
  // replaced.
  std::weak_ptr<RunLog> watched = shownLog_;
  shownLog_->Watch([this, watched] {
    QMetaObject::invokeMethod(
        this,
        [this, watched] {
          if (const std::shared_ptr<RunLog> alive = watched.lock()) ShowNews(alive);
        },
        Qt::QueuedConnection);
  });
}

// What the log has now, shown with the next tick of the display, which also reads the lines
// and progress that come until then.
void TMainForm::ShowNews(const std::shared_ptr<RunLog>& log) {
  TakeNews(log, RunLog::WakeOn::StateOrResults);
  ShowSoon();
}

// What a watched log brought: its new lines, its progress when it has changed (so a stop's
// reset of the bar stays until the run reports again), and the run controls back once the
// run has ended.
void TMainForm::TakeNews(const std::shared_ptr<RunLog>& log, RunLog::WakeOn next) {
  if (log != shownLog_) return;  // a log no longer shown
  const RunLogNews news = log->News(shownLines_, next);
  for (const std::string& line : news.lines) LogsMemo->AddLine(Q(line));
  shownLines_ = news.firstLine + news.lines.size();
  if (news.progress != shownProgress_) {
    shownProgress_ = news.progress;
    const ShownProgress shown = ShowProgress(news.progress);
    ProgressBar->SetRunMaximum(shown.maximum);
    ProgressBar->SetRunPosition(shown.position);
    ProgressBar->setToolTip(Q(shown.hint));
  }
  shownState_ = news.state;
  // The history lists a new run once its start is in the store.
  if (history_ != nullptr && locksRunControls_ && !historyHasRun_ && news.state > RunState::Starting) {
    // One refresh for each run, since ShowLog clears the flag for the next; later news would
    // otherwise read the store again each time.
    historyHasRun_ = true;
    history_->Refresh();
  }
  if (const std::optional<RunNotice> notice = notices_.Take(news, RunNoticeWatch::Clock::now())) {
    // The notice is taken in either case, but goes to the desktop only while the user is not in
    // this window.
    if (!isActiveWindow()) notifier_->Show(*notice);
  }
  if (locksRunControls_ && news.state == RunState::Ended) {
    // The order matters. The flag goes first, or ReloadCatsList would find a run going and put the
    // reload off again. The user's rows are restored before the reload, because they count in the
    // list as it was when they were saved.
    locksRunControls_ = false;
    SetRunControlsEnabled(true);
    RestoreUsersChoice();
    if (reloadPending_) ReloadCatsList();
  }
}

// The news is read at once, so that what the click changed shows with the next tick; the stop
// button and the resume timer do the same.
void TMainForm::PauseButtonClick() {
  runControl_->PauseButtonClick();
  if (shownLog_) ShowNews(shownLog_);
}

void TMainForm::StopButtonClick() {
  runControl_->StopButtonClick();
  if (shownLog_) ShowNews(shownLog_);
}

void TMainForm::ResumeTimerTimer() {
  runControl_->ResumeTimerTimer();
  if (shownLog_) ShowNews(shownLog_);
}

// Pause, stop and history stay out of this, as they are of use during a run. The history window is
// told the opposite value: controls disabled means a run is going.
void TMainForm::SetRunControlsEnabled(bool enabled) {
  CatsListBox->setEnabled(enabled);
  CheckBox1->setEnabled(enabled);
  SkipKnownBox->setEnabled(enabled);
  StartButton->setEnabled(enabled);
  SettingsButton->setEnabled(enabled);
  if (history_ != nullptr) history_->SetRunGoing(!enabled);
}

void TMainForm::AppendLine(const std::string& line) {
  if (shownLog_) TakeNews(shownLog_, RunLog::WakeOn::StateOrResults);  // its lines come first
  LogsMemo->AddLine(Q(line));
  ShowSoon();
}

std::vector<std::string> TMainForm::LogLines() const { return LogsMemo->Lines(); }

int TMainForm::ProgressMax() const { return ProgressBar->RunMaximum(); }

int TMainForm::ProgressPosition() const { return ProgressBar->RunPosition(); }

// shownProgress_ stays as it was, so a bar set to 0 here is not put back by news that repeats the
// old progress.
void TMainForm::SetProgressPosition(int position) {
  ProgressBar->SetRunPosition(position);
  ShowSoon();
}

// A waiting tick is not started anew: with a steady stream of lines, each restart would put it off
// and nothing would be painted.
void TMainForm::ShowSoon() {
  if (!displayTimer_.isActive()) displayTimer_.start();
}

void TMainForm::ShowRunChanges() {
  // No tick is due after this one, so the log must wake the window for any change. ShowNews and
  // AppendLine ask for less because ShowSoon has a tick coming that reads the rest. Taken before
  // the two lines below, the news is painted in this same tick.
  if (shownLog_) TakeNews(shownLog_, RunLog::WakeOn::Anything);
  LogsMemo->ShowPendingLines();
  ProgressBar->ShowRunValues();
}

// Arming a running timer starts it anew with the new interval. The interval must fit an int of
// milliseconds, about 24 days.
void TMainForm::Arm(std::chrono::milliseconds interval) {
  ResumeTimer->setInterval(static_cast<int>(interval.count()));
  ResumeTimer->start();
}

void TMainForm::DisableResumeTimer() { ResumeTimer->stop(); }

bool TMainForm::AnyCategorySelected() const { return CatsListBox->AnySelected(); }

void TMainForm::ShowNoSelectionMessage() {
  ShowCentredMessage(windowTitle().toStdString(), messages::kNoCategorySelected);
}
