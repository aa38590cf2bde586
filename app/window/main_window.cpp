/*
 * Lays out the controls from a table of designed rectangles, passes clicks and timer ticks to the
 * run control, and shows what a run reports. Work that a run queues in handOff_ is posted to the
 * window's event loop, where it calls the view methods; those keep log lines and progress values
 * and arm displayTimer_, whose timeout shows them together. FormShow() comes first, then
 * OfferInterruptedRun() once the window is visible. Closing sets closing_ for good, which ends the
 * wait for the results opener and drops the answer to a pending question.
 */
#include "app/window/main_window.h"

#include <QCloseEvent>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGuiApplication>

#include "app/category_file.h"
#include "app/environment_check.h"
#include "app/interrupted_run.h"
#include "app/messages.h"
#include "app/window/anchored_geometry.h"
#include "app/window/message_box.h"
#include "app/window/window_fonts.h"
#include "base/log_timestamp.h"
#include "text/log_text.h"

namespace {

constexpr char kCaptionPrefix[] = "Парсер производителей с сайта ";

// The length is passed explicitly because a string_view need not end in a null character. The
// bytes are taken as UTF-8, which the Cyrillic captions rely on.
QString Q(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Turns "/opt/app" into "/opt/app/" and leaves "/opt/app/" as it is. The empty test comes first
// because back() on an empty string is undefined; an empty path becomes "/".
std::string WithTrailingSeparator(const std::filesystem::path& directory) {
  std::string text = directory.string();
  if (text.empty() || text.back() != '/') text += '/';
  return text;
}

}  // namespace

std::string ApplicationTitle(std::string_view displayName) {
  return std::string(kCaptionPrefix) + std::string(displayName);
}

// Members are initialised in the order the header declares them, not the order written here:
// setup_ must stay ahead of opener_ and runControl_, which read it. The controls are children of
// the window, so Qt deletes them with it.
TMainForm::TMainForm(MainFormSetup setup)
    : ProgressBar(new RunProgressBar(this)),
      LogsMemo(new RunLogMemo(this)),
      Label2(new QLabel(this)),
      StartButton(new QPushButton(this)),
      StopButton(new QPushButton(this)),
      PauseButton(new QPushButton(this)),
      ResumeTimer(new QTimer(this)),
      CheckBox1(new QCheckBox(this)),
      Label1(new QLabel(this)),
      CatsListBox(new CategoryListBox(this)),
      setup_(std::move(setup)),
      opener_(setup_.resultsOpener),
      handOff_([this] {
        // Queued, so the pending work runs later from the window's event loop, even when the
        // wake-up comes from a run's thread. With the window as context, a call still queued when
        // it is destroyed is dropped.
        QMetaObject::invokeMethod(this, [this] { handOff_.RunPending(); }, Qt::QueuedConnection);
      }),
      runControl_(std::make_unique<RunControl>(
          *this, [this] { return setup_.makeRun(*this, handOff_, nullptr); },
          [] { return FormatLogTimestamp(); }, setup_.journal)) {
  setWindowTitle(Q(ApplicationTitle(setup_.displayName)));
  SetUpControls();
  SetUpTabOrder();
  ConnectHandlers();
  displayTimer_.setSingleShot(true);
  displayTimer_.setInterval(kDisplayInterval);
  connect(&displayTimer_, &QTimer::timeout, this, [this] { ShowRunChanges(); });
  resize(kClientWidth, kClientHeight);
  // Qt holds back the resize event of a hidden widget until it is shown, so the controls are
  // placed here once by hand.
  PlaceControls();
}

TMainForm::~TMainForm() {
  // Has to precede the reset: while this thread waits for the run's thread it handles no events,
  // so a run still waiting in a hand-off would never get its answer.
  AbandonRun();
  runControl_.reset();  // waits for the run's thread, now outside every hand-off
}

void TMainForm::SetUpControls() {
  setAutoFillBackground(true);
  QPalette buttonFace = palette();
  buttonFace.setColor(QPalette::Window, buttonFace.color(QPalette::Button));
  setPalette(buttonFace);
  setFont(WindowFont());
  ProgressBar->setFont(WindowFont());  // a style sheet keeps a widget from inheriting fonts

  Label2->setText(Q("Логи"));
  Label1->setText(Q("Рубрикатор"));
  LogsMemo->setLineWrapMode(QPlainTextEdit::NoWrap);
  // Only the program writes the log; the user reads, selects, copies and scrolls it.
  LogsMemo->setReadOnly(true);
  // Set after setReadOnly(), which replaces these flags with its own default.
  LogsMemo->setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
  LogsMemo->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogsMemo->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  LogsMemo->setTabChangesFocus(true);
  StartButton->setText(Q("СТАРТ"));
  StartButton->setFont(StartButtonFont());
  StopButton->setText(Q("стоп"));
  PauseButton->setText(Q("пауза"));
  CheckBox1->setText(Q("Тестовая выгрузка"));
  CheckBox1->setChecked(true);
  ResumeTimer->stop();
}

// Each call places its second widget right after its first, so the pairs must be chained in this
// order, each starting where the previous one ended.
void TMainForm::SetUpTabOrder() {
  setTabOrder(StartButton, PauseButton);
  setTabOrder(PauseButton, StopButton);
  setTabOrder(StopButton, LogsMemo);
  setTabOrder(LogsMemo, CheckBox1);
  setTabOrder(CheckBox1, CatsListBox);
}

void TMainForm::ConnectHandlers() {
  connect(StartButton, &QPushButton::clicked, this, [this] { StartButtonClick(); });
  connect(PauseButton, &QPushButton::clicked, this, [this] { PauseButtonClick(); });
  connect(StopButton, &QPushButton::clicked, this, [this] { StopButtonClick(); });
  connect(ResumeTimer, &QTimer::timeout, this, [this] { ResumeTimerTimer(); });
}

// Works from the designed rectangles every time, never from the current geometry, so repeated
// resizing adds up no rounding or drift. For example, LogsMemo is anchored on all four sides: a
// client area of 974 by 588, 100 more each way than the design, makes it 695 by 469 with its
// margins unchanged.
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
      {CatsListBox, QRect(8, 27, 257, 438), AnchoredTo({Left, Top, Bottom})},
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

void TMainForm::closeEvent(QCloseEvent* event) {
  AbandonRun();
  QWidget::closeEvent(event);
}

// Runs on closing and again in the destructor, so it must bear being repeated, and there may be no
// current run. Nothing resets closing_, so a closed window stays closed to new answers.
void TMainForm::AbandonRun() {
  closing_ = true;
  handOff_.ReleaseAll();
  if (runControl_ && runControl_->CurrentRun()) runControl_->CurrentRun()->Abandon();
}

// Only a failed environment check returns false. The checks come before the category file is read,
// so a refusal shows one box and not a second one about categories.
bool TMainForm::FormShow() {
  if (ArchiveChecksApply(setup_.folders)) {
    const std::string directory = WithTrailingSeparator(setup_.folders.programFolder);
    const EnvironmentProblem problem = CheckEnvironment(directory, RegularFileExists);
    if (problem != EnvironmentProblem::None) {
      ShowCentredMessage(messages::kEnvironmentCaption, EnvironmentMessageText(problem));
      return false;
    }
  }
  try {
    LoadCatsList();
  } catch (...) {
    ShowLoadError(std::current_exception());
  }
  return true;
}

// As a toolkit's default error display does: the error's message in a box, then on.
void TMainForm::ShowLoadError(const std::exception_ptr& error) {
  std::string text = "Неизвестная ошибка";
  try {
    std::rethrow_exception(error);
  } catch (const std::exception& known) {
    text = known.what();
  } catch (...) {
  }
  ShowCentredMessage(windowTitle().toStdString(), text, QMessageBox::Critical);
}

void TMainForm::LoadCatsList() {
  const CategoryFileReading reading = setup_.readCategories(setup_.folders.configFolder);
  switch (reading.outcome) {
    case CategoryFileReading::Outcome::Missing: {
      const MissingCategoryFileMessage missing = MissingCategoryFileMessageFor(setup_.folders);
      ShowCentredMessage(missing.caption, missing.text, QMessageBox::Warning);
      return;
    }
    case CategoryFileReading::Outcome::Unreadable:
      ShowCentredMessage(windowTitle().toStdString(), reading.errorText, QMessageBox::Critical);
      return;
    case CategoryFileReading::Outcome::Loaded:
      CatsListBox->ShowEntries(reading.entries);
      return;
  }
}

void TMainForm::OfferInterruptedRun() {
  if (!setup_.journal) return;
  std::optional<InterruptedRun> claimed = setup_.journal->ClaimInterruptedRun();
  if (!claimed) return;
  // Shared because the maker passed to Start() is a copyable function that keeps the run's data
  // beyond this call.
  auto run = std::make_shared<const InterruptedRun>(std::move(*claimed));
  // The box has its own event loop, so the window can be closed while the question is up. A box
  // closed that way returns false, the same as No, and without the closing_ test below the run
  // would be dismissed though the user never answered.
  const bool yes = AskCentredQuestion(messages::kInterruptedRunCaption,
                                      InterruptedRunQuestion(*run), messages::kYes, messages::kNo);
  if (closing_) return;  // the program is quitting (a signal closed every window): no answer
  if (yes) {
    runControl_->Start([this, run] { return setup_.makeRun(*this, handOff_, run); });
  } else if (setup_.dismissRun) {
    setup_.dismissRun(*this, *run);
  }
}

void TMainForm::AppendLine(const std::string& line) {
  LogsMemo->AddLine(Q(line));
  ShowSoon();
}

void TMainForm::ClearLog() { LogsMemo->ClearLines(); }

// Not a pure read: Lines() first moves the waiting lines into the memo. A display timer already
// running then simply finds fewer lines to show.
std::vector<std::string> TMainForm::LogLines() const { return LogsMemo->Lines(); }

void TMainForm::SetProgressMax(int maximum) {
  ProgressBar->SetRunMaximum(maximum);
  ShowSoon();
}

void TMainForm::SetProgressPosition(int position) {
  ProgressBar->SetRunPosition(position);
  ShowSoon();
}

int TMainForm::ProgressMax() const { return ProgressBar->RunMaximum(); }

int TMainForm::ProgressPosition() const { return ProgressBar->RunPosition(); }

// A running timer is left alone, so a steady stream of lines cannot keep postponing the display.
// Lines at 0, 100 and 200 ms all appear at about 250 ms; one at 300 ms starts the next wait, which
// ends at about 550 ms.
void TMainForm::ShowSoon() {
  if (!displayTimer_.isActive()) displayTimer_.start();
}

void TMainForm::ShowRunChanges() {
  LogsMemo->ShowPendingLines();
  ProgressBar->ShowRunValues();
}

void TMainForm::SetProgressHint(const std::string& hint) { ProgressBar->setToolTip(Q(hint)); }

void TMainForm::SetCategoryListEnabled(bool enabled) { CatsListBox->setEnabled(enabled); }

void TMainForm::SetTestExportEnabled(bool enabled) { CheckBox1->setEnabled(enabled); }

void TMainForm::SetStartEnabled(bool enabled) { StartButton->setEnabled(enabled); }

// The timer is not single-shot: it ticks at every interval until DisableResumeTimer(). Arming it
// while it runs starts the countdown afresh.
void TMainForm::ArmResumeTimer(int intervalMs) {
  ResumeTimer->setInterval(intervalMs);
  ResumeTimer->start();
}

void TMainForm::DisableResumeTimer() { ResumeTimer->stop(); }

std::vector<std::optional<std::string>> TMainForm::SelectedListingUrls() const {
  return CatsListBox->SelectedListingUrls();
}

bool TMainForm::TestExportChecked() const { return CheckBox1->isChecked(); }

void TMainForm::ShowResults(const std::filesystem::path& file) {
  // The path is logged before the attempt, so the user has it whatever the opener does. The second
  // line takes its own timestamp, which can be seconds later.
  AppendLine(FormatLogTimestamp() + std::string(messages::kResultsFile) + OneLine(file.string()));
  if (!OpenResults(file)) {
    AppendLine(FormatLogTimestamp() + std::string(messages::kResultsNotOpened) +
               OneLine(file.string()));
  }
}

// The run waits in its hand-off meanwhile, so its end line and log file come after what
// this logs; the window's own events go on being handled.
bool TMainForm::OpenResults(const std::filesystem::path& file) {
  constexpr int kPollMs = 20;
  opener_.Start(file);
  QElapsedTimer waited;
  waited.start();
  QEventLoop wait;
  QTimer poll;
  // Three things end the wait: the opener is no longer running, the window was closed, or the time
  // is up. They are tested only on ticks, so an opener that ends after 30 ms is noticed at about
  // 40 ms.
  connect(&poll, &QTimer::timeout, &wait, [&] {
    if (opener_.Poll() != DesktopOpener::Status::Running || closing_ ||
        waited.elapsed() >= setup_.openerWait.count())
      wait.quit();
  });
  poll.start(kPollMs);
  // Skips the loop when the opener has already ended, for example because it failed at once. If it
  // ends just after this test, the next tick quits the loop.
  if (opener_.Poll() == DesktopOpener::Status::Running) wait.exec();
  // Asks again after the wait. An opener still running, because of the time limit or a closing
  // window, counts as success; only Failed gives false.
  return opener_.Poll() != DesktopOpener::Status::Failed;
}

bool TMainForm::AnyCategorySelected() const { return CatsListBox->AnySelected(); }

void TMainForm::ShowNoSelectionMessage() {
  ShowCentredMessage(windowTitle().toStdString(), messages::kNoCategorySelected);
}
