/*
 * Shows the stored runs in a sortable, filterable table, with the selected run's log below and
 * buttons that open, save, continue or delete it. Refresh reads the rows into rows_ and rebuilds
 * the table; each table row carries its index into rows_, because sorting separates the shown
 * order from the stored one. Selecting a row starts reading its log, and opening, saving and
 * deleting also report through a RunLog: Watch follows either kind until it ends, then hands over
 * what was gathered. While action_ holds an unfinished action, the buttons stay disabled.
 */
#include "app/window/run_history_window.h"

#include <QFileDialog>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QStandardPaths>
#include <QVBoxLayout>

#include "app/window/message_box.h"
#include "app/window/qt_text.h"
#include "app/window/window_fonts.h"
#include "scraper/results_file.h"

namespace {

constexpr char kCaption[] = "История выгрузок";
constexpr int kRowRole = Qt::UserRole;       // index into rows_, on the first column's item
constexpr int kSortRole = Qt::UserRole + 1;  // what the column sorts by

// A cell that sorts by its sort value (a number or a text) rather than by what it shows.
class SortedItem : public QTableWidgetItem {
 public:
  SortedItem(const std::string& text, QVariant key) : QTableWidgetItem(Q(text)) {
    setData(kSortRole, std::move(key));
    // Leaves out the editable and drag flags, so a cell can be selected but not changed.
    setFlags(Qt::ItemIsSelectable | Qt::ItemIsEnabled);
  }
  bool operator<(const QTableWidgetItem& other) const override {
    const QVariant mine = data(kSortRole);
    const QVariant theirs = other.data(kSortRole);
    // The left cell's type picks the comparison for both, so a column must hold keys of one kind:
    // texts or numbers, not a mixture. Numbers compare as numbers, 9 before 10.
    if (mine.typeId() == QMetaType::QString) return mine.toString() < theirs.toString();
    return mine.toLongLong() < theirs.toLongLong();
  }
};

qlonglong Millis(JournalTime moment) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(moment.time_since_epoch()).count();
}

// Makes one row's cells in the order of the header labels; ShowRows reads kColumns of them, so the
// labels, this list and that constant must change together. The items have no owner until the
// table takes them in setItem.
std::vector<SortedItem*> Cells(const HistoryRow& row) {
  // An unknown count sorts as -1, below a known 0, so the two stay apart; 2 listing pages and 3
  // cards lost give the key 5.
  const qlonglong lost =
      row.lost ? static_cast<qlonglong>(row.lost->listingPages + row.lost->cards) : -1;
  const qlonglong changes =
      row.changes ? row.changes->counts.newProducers + row.changes->counts.goneProducers +
                        row.changes->counts.changedProducers
                  : -1;
  return {new SortedItem(MomentText(row.startedAt), Millis(row.startedAt)),
          new SortedItem(row.endedAt ? MomentText(*row.endedAt) : "",
                         row.endedAt ? Millis(*row.endedAt) : -1),
          new SortedItem(CategoriesText(row), Q(CategoriesText(row))),
          new SortedItem(row.testExport ? "да" : "", row.testExport ? 1 : 0),
          new SortedItem(StateText(row.state), Q(StateText(row.state))),
          new SortedItem(CollectedText(row), row.records),
          new SortedItem(LostText(row), lost),
          new SortedItem(ChangesText(row), changes)};
}

std::filesystem::path AskForFile(QWidget* parent, const std::string& name) {
  const QString folder = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
  const QString chosen = QFileDialog::getSaveFileName(
      parent, Q("Сохранить выгрузку"), folder + "/" + Q(name),
      Q("Книга Excel (*.xlsx);;Таблица CSV (*.csv)"));
  // A cancelled dialog gives an empty path, which SaveSelected takes as "do not save".
  return chosen.isEmpty() ? std::filesystem::path() : std::filesystem::path(chosen.toStdString());
}

}  // namespace

RunHistoryWindow::RunHistoryWindow(RunHistorySetup setup, QWidget* parent)
    : QWidget(parent, Qt::Window),
      Filter(new QLineEdit(this)),
      Runs(new QTableWidget(0, kColumns, this)),
      OpenButton(new QPushButton(Q("Открыть"), this)),
      SaveAsButton(new QPushButton(Q("Сохранить как…"), this)),
      ContinueButton(new QPushButton(Q("Продолжить"), this)),
      ForgetButton(new QPushButton(Q("Удалить"), this)),
      LogView(new QPlainTextEdit(this)),
      Status(new QLabel(this)),
      setup_(std::move(setup)) {
  setWindowTitle(Q(kCaption));
  setFont(WindowFont());
  resize(900, 560);
  Filter->setPlaceholderText(Q("Фильтр по рубрикам"));
  Filter->setClearButtonEnabled(true);
  Runs->setHorizontalHeaderLabels({Q("Начало"), Q("Конец"), Q("Рубрики"), Q("Тестовая"),
                                   Q("Как закончилась"), Q("Собрано карточек"), Q("Не загружено"),
                                   Q("Изменения")});
  Runs->setSelectionBehavior(QAbstractItemView::SelectRows);
  Runs->setSelectionMode(QAbstractItemView::SingleSelection);
  Runs->setEditTriggers(QAbstractItemView::NoEditTriggers);
  Runs->verticalHeader()->hide();
  Runs->horizontalHeader()->setStretchLastSection(true);
  Runs->setSortingEnabled(true);
  LogView->setReadOnly(true);
  LogView->setLineWrapMode(QPlainTextEdit::NoWrap);

  auto* buttons = new QHBoxLayout;
  for (QPushButton* button : {OpenButton, SaveAsButton, ContinueButton, ForgetButton}) {
    buttons->addWidget(button);
  }
  buttons->addStretch();
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Filter);
  layout->addWidget(Runs, 3);
  layout->addLayout(buttons);
  layout->addWidget(LogView, 2);
  layout->addWidget(Status);

  connect(Filter, &QLineEdit::textChanged, this, [this] { ApplyFilter(); });
  connect(Runs, &QTableWidget::itemSelectionChanged, this, [this] { SelectionChanged(); });
  connect(Runs, &QTableWidget::cellDoubleClicked, this, [this] { OpenSelected(); });
  connect(OpenButton, &QPushButton::clicked, this, [this] { OpenSelected(); });
  connect(SaveAsButton, &QPushButton::clicked, this, [this] { SaveSelected(); });
  connect(ContinueButton, &QPushButton::clicked, this, [this] { ContinueSelected(); });
  connect(ForgetButton, &QPushButton::clicked, this, [this] { ForgetSelected(); });
  // Nothing is selected yet, so this disables all four buttons until a row is chosen.
  UpdateButtons();
}

// Keeps the selection by run id, since both the index and the pointer from Selected() lose their
// meaning once rows_ is replaced. When the read fails the table is emptied and the status line
// gives the reason; a successful read leaves the status text alone, so the outcome of a finished
// action stays visible.
void RunHistoryWindow::Refresh() {
  const std::int64_t kept = Selected() != nullptr ? Selected()->id : 0;  // ids start at 1
  const CategoryList categories = setup_.readCategories ? setup_.readCategories() : CategoryList{};
  StoreResult<std::vector<HistoryRow>> rows = setup_.runs->Rows(categories.entries);
  if (!rows) {
    rows_.clear();
    Status->setText(Q("Не удалось прочитать выгрузки: " + rows.reason()));
  } else {
    rows_ = std::move(*rows);
  }
  ShowRows();
  for (int shown = 0; kept != 0 && shown < Runs->rowCount(); ++shown) {
    const HistoryRow& row = rows_[Runs->item(shown, 0)->data(kRowRole).toUInt()];
    if (row.id == kept) Runs->selectRow(shown);
  }
  UpdateButtons();
}

void RunHistoryWindow::ShowRows() {
  // Rebuilding would otherwise raise selection signals while the table is half filled;
  // SelectionChanged is called by hand at the end instead.
  const QSignalBlocker quiet(Runs);
  // With sorting on, setting a cell in the sort column could move the row at once, and the
  // remaining cells would land in another run's row.
  Runs->setSortingEnabled(false);  // rows go in as read; sorting is the header's afterwards
  Runs->clearContents();
  Runs->setRowCount(static_cast<int>(rows_.size()));
  for (std::size_t index = 0; index < rows_.size(); ++index) {
    std::vector<SortedItem*> cells = Cells(rows_[index]);
    cells[0]->setData(kRowRole, static_cast<uint>(index));
    for (int column = 0; column < kColumns; ++column) {
      Runs->setItem(static_cast<int>(index), column, cells[static_cast<std::size_t>(column)]);
    }
  }
  Runs->setSortingEnabled(true);
  Runs->resizeColumnsToContents();
  ApplyFilter();
  SelectionChanged();
}

void RunHistoryWindow::ApplyFilter() {
  const std::string filter = Filter->text().toStdString();
  for (int shown = 0; shown < Runs->rowCount(); ++shown) {
    const HistoryRow& row = rows_[Runs->item(shown, 0)->data(kRowRole).toUInt()];
    Runs->setRowHidden(shown, !MatchesFilter(row, filter));
  }
  // A hidden row must not stay selected, or the buttons would act on a run the user cannot see.
  // Clearing the selection also empties the log view through SelectionChanged.
  if (const HistoryRow* selected = Selected(); selected && !MatchesFilter(*selected, filter)) {
    Runs->clearSelection();
  }
}

// Selecting a row selects its cells in each column, but just the first column's item carries the
// index, so the others are passed over. The pointer leads into rows_ and is good only until the
// next Refresh; code that opens a dialog first copies the row.
const HistoryRow* RunHistoryWindow::Selected() const {
  const QList<QTableWidgetItem*> items = Runs->selectedItems();
  for (const QTableWidgetItem* item : items) {
    if (item->column() != 0) continue;
    const uint index = item->data(kRowRole).toUInt();
    return index < rows_.size() ? &rows_[index] : nullptr;
  }
  return nullptr;
}

void RunHistoryWindow::SelectionChanged() {
  LogView->clear();
  // Stops following the previous row's log before the slot is reused. The new text appears in one
  // piece once its log has ended; until then the view is empty.
  if (logLines_) logLines_->Watch(nullptr);
  logLines_.reset();
  if (const HistoryRow* row = Selected()) {
    Watch(logLines_, setup_.runs->LogLines(*row), [this](const RunLogNews& news) {
      QStringList lines;
      for (const std::string& line : news.lines) lines.append(Q(line));
      LogView->setPlainText(lines.join('\n'));
    });
  }
  UpdateButtons();
}

// The flag is set first because Refresh ends in UpdateButtons, which reads it.
void RunHistoryWindow::SetRunGoing(bool going) {
  runGoing_ = going;
  Refresh();
}

void RunHistoryWindow::UpdateButtons() {
  const HistoryRow* row = Selected();
  const bool free = row != nullptr && !action_;
  // While a run goes, ended rows can still be opened and saved, but continuing and deleting wait
  // for it to finish.
  const bool readable = free && (!runGoing_ || row->Ended());
  OpenButton->setEnabled(readable);
  SaveAsButton->setEnabled(readable);
  ContinueButton->setEnabled(free && !runGoing_ && row->Continuable());
  ForgetButton->setEnabled(free && !runGoing_);
}

// Puts `log` into `slot` and calls `done` once, on the window's thread, when the log has ended.
// The slot's address is kept by the callbacks, so it must be a member of this window, not a local
// variable.
void RunHistoryWindow::Watch(std::shared_ptr<RunLog>& slot, std::shared_ptr<RunLog> log,
                             std::function<void(const RunLogNews&)> done) {
  slot = log;
  std::shared_ptr<RunLog>* watching = &slot;
  auto gathered = std::make_shared<RunLogNews>();
  // The log holds this callback, so a shared pointer captured here would make the log keep itself
  // alive.
  std::weak_ptr<RunLog> watched = log;
  log->Watch([this, watching, watched, gathered, done = std::move(done)] {
    QMetaObject::invokeMethod(
        this,
        [this, watching, watched, gathered, done] {
          const std::shared_ptr<RunLog> alive = watched.lock();
          // A queued call may arrive after the slot was emptied or given another log; comparing
          // the two drops it, so a slow log cannot appear under a newly selected row.
          if (!alive || *watching != alive) return;  // no longer watched
          // Asks for the lines after those already gathered: with 5 held, reading goes on from the
          // sixth.
          RunLogNews news = alive->News(gathered->lines.size());
          for (std::string& line : news.lines) gathered->lines.push_back(std::move(line));
          gathered->state = news.state;
          gathered->resultsFile = news.resultsFile;
          if (gathered->state != RunState::Ended) return;
          alive->Watch(nullptr);
          // The slot is emptied before `done` runs, so a Refresh made there already finds the
          // action finished; `alive` keeps the log until this call returns.
          watching->reset();
          done(*gathered);
          UpdateButtons();
        },
        Qt::QueuedConnection);
  });
}

// The action's last line tells what became of it; a change of the store shows at once.
void RunHistoryWindow::WatchAction(std::shared_ptr<RunLog> log, bool refresh) {
  Status->clear();
  Watch(action_, std::move(log), [this, refresh](const RunLogNews& news) {
    if (!news.lines.empty()) Status->setText(Q(news.lines.back()));
    if (refresh) Refresh();
  });
  UpdateButtons();
}

void RunHistoryWindow::OpenSelected() {
  const HistoryRow* row = Selected();
  // A double click on a cell also comes here, past the button, so the button's enabled state is
  // checked as the rule for both ways in.
  if (row == nullptr || !OpenButton->isEnabled()) return;
  WatchAction(setup_.runs->Open(*row, setup_.abandon), false);
}

void RunHistoryWindow::SaveSelected() {
  const HistoryRow* row = Selected();
  if (row == nullptr || !SaveAsButton->isEnabled()) return;
  // Copied because the file dialog runs its own event loop, in which a Refresh may replace rows_
  // and leave `row` dangling.
  const HistoryRow chosen = *row;
  const std::string name = ResultsFileName(chosen.startedAt, ".xlsx");
  const std::filesystem::path file =
      setup_.chooseFile ? setup_.chooseFile(name) : AskForFile(this, name);
  if (file.empty()) return;
  WatchAction(setup_.runs->SaveAs(chosen, file), false);
}

void RunHistoryWindow::ContinueSelected() {
  const HistoryRow* row = Selected();
  if (row == nullptr || !ContinueButton->isEnabled()) return;
  // The run is claimed before it is handed on; a refused claim shows its reason and starts
  // nothing.
  StoreResult<std::shared_ptr<const InterruptedRun>> claimed = setup_.runs->Claim(*row);
  if (!claimed) {
    Status->setText(Q("Выгрузку нельзя продолжить: " + claimed.reason()));
    return;
  }
  if (setup_.continueRun) setup_.continueRun(std::move(*claimed));
}

void RunHistoryWindow::ForgetSelected() {
  const HistoryRow* row = Selected();
  if (row == nullptr || !ForgetButton->isEnabled()) return;
  // Copied for the same reason as in SaveSelected: the question box runs an event loop. After the
  // deletion ends, WatchAction refreshes the table so the row goes.
  const HistoryRow chosen = *row;
  const std::string question = "Удалить выгрузку, начатую " + MomentText(chosen.startedAt) +
                               "? Её записи и лог будут удалены из хранилища.";
  if (!AskCentredQuestion(kCaption, question, "Да", "Нет")) return;
  WatchAction(setup_.runs->Forget(chosen), true);
}
