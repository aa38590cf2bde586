/*
 * Turns the stored settings into editable fields and writes back the ones that differ. The
 * constructor fills the fields, lays them out, connects their signals and then runs the address
 * check once by hand; from then on each edit of the address runs it again. Saving and the
 * connection check both read the fields through Edited(), so a check tries what is typed, saved or
 * not. The check's answer arrives later on the window thread, and checking_ keeps a second check
 * from starting until then. Saving, cancelling and destruction all request a stop on closing_,
 * which ends a check under way.
 */
#include "app/window/settings_dialog.h"

#include <QCoreApplication>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QVBoxLayout>

#include "app/messages.h"
#include "app/window/message_box.h"
#include "app/window/passphrase_dialog.h"
#include "app/window/qt_text.h"

namespace {

// Trims the text and makes a blank field an absent value rather than an empty string: " a " gives
// "a", while "   " gives nullopt, which leaves the setting unset.
std::optional<std::string> ValueOf(const QLineEdit& field) {
  const QString text = field.text().trimmed();
  if (text.isEmpty()) return std::nullopt;
  return text.toStdString();
}

// Adding the two widgets to the row's layout makes the row their parent, whatever they were
// created under. The stretch of 1 gives the field all the spare width.
QWidget* WithPicker(QLineEdit* field, QPushButton* picker, QWidget* parent) {
  auto* row = new QWidget(parent);
  auto* layout = new QHBoxLayout(row);
  layout->setContentsMargins(0, 0, 0, 0);
  layout->addWidget(field, 1);
  layout->addWidget(picker);
  return row;
}

}  // namespace

SettingsDialog::SettingsDialog(ProgramSession& session, bool firstStart, QWidget* parent)
    : QDialog(parent),
      Explanation(new QLabel(this)),
      SiteEdit(new QLineEdit(this)),
      SiteProblem(new QLabel(this)),
      NameEdit(new QLineEdit(this)),
      CaEdit(new QLineEdit(this)),
      CaPicker(new QPushButton(Q("Выбрать…"), this)),
      CertificateEdit(new QLineEdit(this)),
      CertificatePicker(new QPushButton(Q("Выбрать…"), this)),
      KeyEdit(new QLineEdit(this)),
      KeyPicker(new QPushButton(Q("Выбрать…"), this)),
      FolderEdit(new QLineEdit(this)),
      FolderPicker(new QPushButton(Q("Выбрать…"), this)),
      OpenResultsBox(new QCheckBox(Q("Открывать файл с результатами после выгрузки"), this)),
      ReuseConnectionsBox(new QCheckBox(
          Q("Держать соединение с сайтом между страницами (быстрее для далёкого сайта)"), this)),
      CheckButton(new QPushButton(Q("Проверить соединение"), this)),
      CheckAnswer(new QLabel(this)),
      SaveButton(new QPushButton(Q("Сохранить"), this)),
      CancelButton(new QPushButton(Q("Отмена"), this)),
      session_(session) {
  setWindowTitle(Q("Настройки"));
  setWindowModality(Qt::ApplicationModal);
  Explanation->setText(Q(messages::kFirstStartSentence));
  Explanation->setWordWrap(true);
  Explanation->setVisible(firstStart);
  for (QLabel* label : {SiteProblem, CheckAnswer}) {
    label->setTextFormat(Qt::PlainText);  // what a server or a path says is never markup
    label->setWordWrap(true);
  }
  SiteProblem->setStyleSheet("color: #b00000");
  FillFields();
  LayOut();
  ConnectFields();
  // FillFields() set the address before textChanged was connected, so the problem label and the
  // buttons get their first state from this call.
  SiteTyped();
}

// Covers a dialog destroyed without accept() or reject(); after either of them the second stop
// request has no effect.
SettingsDialog::~SettingsDialog() { closing_.request_stop(); }

void SettingsDialog::FillFields() {
  const SettingsValues& file = session_.FileSettings();
  const EnvironmentSettings& environment = session_.Environment();
  // The environment's value wins over the file's, and an absent one shows as empty text. A fixed
  // field is disabled, and Edited() relies on exactly that to tell that its text must not reach
  // the file. `variable` is read only when `fixed` holds a value, so the calls that pass nullopt
  // may pass nullptr for it.
  const auto fill = [](QLineEdit* field, const std::optional<std::string>& written,
                       const std::optional<std::string>& fixed, const char* variable) {
    field->setText(Q(fixed.value_or(written.value_or(""))));
    if (!fixed) return;
    field->setEnabled(false);
    field->setToolTip(Q("Задано переменной окружения ") + variable);
  };
  std::optional<std::string> fixedCa;
  if (environment.caFile) fixedCa = environment.caFile->string();
  fill(SiteEdit, file.baseUrl, environment.baseUrl, "PRODUCER_SCRAPER_BASE_URL");
  fill(NameEdit, file.displayName, environment.displayName, "PRODUCER_SCRAPER_DISPLAY_NAME");
  fill(CaEdit, file.caFile, fixedCa, "PRODUCER_SCRAPER_CA_FILE");
  // setText() works on a disabled field too, so an enabled picker could still change a path that
  // the environment fixes.
  CaPicker->setEnabled(CaEdit->isEnabled());
  fill(CertificateEdit, file.certificate, std::nullopt, nullptr);
  fill(KeyEdit, file.key, std::nullopt, nullptr);
  fill(FolderEdit, file.resultsFolder, std::nullopt, nullptr);
  // The defaults for absent values, true here and false below, must match those in Edited(), or
  // saving an untouched dialog would write them out.
  OpenResultsBox->setChecked(file.openResults.value_or(true));
  ReuseConnectionsBox->setChecked(file.reuseConnections.value_or(false));

  // Placeholders are not part of text(), so a field that shows only its default still reads as
  // unset.
  SiteEdit->setPlaceholderText("https://catalog.example");
  NameEdit->setPlaceholderText(Q(session_.CurrentSettings().displayName));
  CaEdit->setPlaceholderText(Q("нет: только центры сертификации системы"));
  CertificateEdit->setPlaceholderText(Q(kCertificateFileName));
  KeyEdit->setPlaceholderText(Q(kKeyFileName));
  try {
    FolderEdit->setPlaceholderText(QString::fromStdString(session_.ResultsFolder().string()));
  } catch (const std::exception&) {
    // no home folder: no default to show
  }
}

void SettingsDialog::LayOut() {
  auto* form = new QFormLayout;
  form->addRow(Q("Адрес сайта:"), SiteEdit);
  form->addRow(QString(), SiteProblem);
  form->addRow(Q("Название сайта:"), NameEdit);
  form->addRow(Q("Файл центра сертификации (CA):"), WithPicker(CaEdit, CaPicker, this));
  form->addRow(Q("Сертификат:"), WithPicker(CertificateEdit, CertificatePicker, this));
  form->addRow(Q("Ключ:"), WithPicker(KeyEdit, KeyPicker, this));
  form->addRow(Q("Папка для результатов:"), WithPicker(FolderEdit, FolderPicker, this));
  form->addRow(QString(), OpenResultsBox);
  form->addRow(QString(), ReuseConnectionsBox);
  auto* check = new QHBoxLayout;
  check->addWidget(CheckButton);
  check->addWidget(CheckAnswer, 1);
  auto* buttons = new QDialogButtonBox(this);
  // The button box only places the buttons here: ConnectFields() listens to the buttons
  // themselves, so connecting the box's accepted() or rejected() as well would run accept() or
  // reject() twice.
  buttons->addButton(SaveButton, QDialogButtonBox::AcceptRole);
  buttons->addButton(CancelButton, QDialogButtonBox::RejectRole);
  SaveButton->setDefault(true);
  auto* layout = new QVBoxLayout(this);
  layout->addWidget(Explanation);
  layout->addLayout(form);
  layout->addLayout(check);
  layout->addWidget(buttons);
  setMinimumWidth(560);
}

void SettingsDialog::ConnectFields() {
  connect(SiteEdit, &QLineEdit::textChanged, this, [this] { SiteTyped(); });
  connect(CaPicker, &QPushButton::clicked, this,
          [this] { PickFile(CaEdit, Q("Файл центра сертификации")); });
  connect(CertificatePicker, &QPushButton::clicked, this,
          [this] { PickFile(CertificateEdit, Q("Файл сертификата")); });
  connect(KeyPicker, &QPushButton::clicked, this, [this] { PickFile(KeyEdit, Q("Файл ключа")); });
  connect(FolderPicker, &QPushButton::clicked, this, [this] { PickFolder(); });
  connect(CheckButton, &QPushButton::clicked, this, [this] { CheckConnection(); });
  connect(SaveButton, &QPushButton::clicked, this, [this] { accept(); });
  connect(CancelButton, &QPushButton::clicked, this, [this] { reject(); });
}

// An empty address shows no problem and may be saved, as it means unset, but it cannot be checked.
// A malformed one shows its problem and blocks both buttons.
void SettingsDialog::SiteTyped() {
  const std::string text = SiteEdit->text().trimmed().toStdString();
  const SiteAddressProblem problem = CheckSiteAddress(text).problem;
  const bool right = problem == SiteAddressProblem::None;
  SiteProblem->setText(right || text.empty() ? QString() : Q(SiteAddressProblemText(problem)));
  SiteProblem->setVisible(!SiteProblem->text().isEmpty());
  SaveButton->setEnabled(right || text.empty());
  // Without checking_ here, typing during a check would enable the button again and let a second
  // one start.
  CheckButton->setEnabled(right && !checking_);
}

SettingsValues SettingsDialog::Edited() const {
  // Starts from the file's values, so whatever is not overwritten below, such as a field the
  // environment fixes, keeps what the file has.
  SettingsValues values = session_.FileSettings();
  const std::pair<QLineEdit*, std::optional<std::string> SettingsValues::*> fields[] = {
      {SiteEdit, &SettingsValues::baseUrl},         {NameEdit, &SettingsValues::displayName},
      {CaEdit, &SettingsValues::caFile},            {CertificateEdit, &SettingsValues::certificate},
      {KeyEdit, &SettingsValues::key},              {FolderEdit, &SettingsValues::resultsFolder}};
  for (const auto& [field, value] : fields)
    if (field->isEnabled()) values.*value = ValueOf(*field);
  const bool open = OpenResultsBox->isChecked();
  // A default is not written where the file has no value: absent and ticked stays absent, absent
  // and cleared becomes false, and a stored false that is ticked becomes true.
  if (values.openResults || !open) values.openResults = open;  // true is the default
  const bool reuse = ReuseConnectionsBox->isChecked();
  if (values.reuseConnections || reuse) values.reuseConnections = reuse;  // false is the default
  return values;
}

void SettingsDialog::PickFile(QLineEdit* field, const QString& caption) {
  const QString chosen = QFileDialog::getOpenFileName(
      this, caption, QString::fromStdString(session_.Folders().configFolder.string()),
      Q("Файлы PEM (*.pem *.crt *.key);;Все файлы (*)"));
  // A cancelled dialog returns an empty string, which must not wipe the path already there.
  if (!chosen.isEmpty()) field->setText(chosen);
}

void SettingsDialog::PickFolder() {
  const QString chosen = QFileDialog::getExistingDirectory(this, Q("Папка для результатов"),
                                                           FolderEdit->text());
  if (!chosen.isEmpty()) FolderEdit->setText(chosen);
}

void SettingsDialog::CheckConnection() {
  checking_ = true;
  CheckButton->setEnabled(false);
  // Drops the green or red that an earlier answer left, so the waiting text has the ordinary
  // colour.
  CheckAnswer->setStyleSheet(QString());
  CheckAnswer->setText(Q("Проверяем соединение…"));
  PassphraseDialogPrompt prompt;
  const QPointer<SettingsDialog> self(this);
  // The callback may run on another thread, so it only posts to the application object, which is
  // there even if the dialog has gone. `self` is tested inside the posted call, on the thread that
  // destroys the dialog, so the dialog cannot vanish between the test and its use.
  session_.CheckConnection(Edited(), &prompt, closing_.get_token(), [self](ConnectionAnswer answer) {
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [self, answer = std::move(answer)] {
          if (self) self->ShowAnswer(answer);
        },
        Qt::QueuedConnection);
  });
}

void SettingsDialog::ShowAnswer(const ConnectionAnswer& answer) {
  // An abandoned check leaves the text and checking_ as they are.
  if (answer.verdict == ConnectionVerdict::Abandoned) return;
  checking_ = false;
  const bool connected = answer.verdict == ConnectionVerdict::Connected;
  CheckAnswer->setStyleSheet(connected ? "color: #006000" : "color: #b00000");
  CheckAnswer->setText(Q(answer.text));
  // Runs after checking_ is cleared, so the check button comes back, provided the address typed by
  // now is right.
  SiteTyped();
}

void SettingsDialog::accept() {
  const SettingsValues edited = Edited();
  // The baseline for telling what was edited. If only the name differs from it, only displayName
  // is assigned below; a field that was emptied differs as well, and its nullopt removes the
  // value.
  const SettingsValues filled = session_.FileSettings();
  // Only what was changed here: a value the file got meanwhile from elsewhere stays.
  const std::optional<std::string> failure = session_.SaveSettings([&](SettingsValues& values) {
    if (edited.baseUrl != filled.baseUrl) values.baseUrl = edited.baseUrl;
    if (edited.displayName != filled.displayName) values.displayName = edited.displayName;
    if (edited.caFile != filled.caFile) values.caFile = edited.caFile;
    if (edited.certificate != filled.certificate) values.certificate = edited.certificate;
    if (edited.key != filled.key) values.key = edited.key;
    if (edited.resultsFolder != filled.resultsFolder) values.resultsFolder = edited.resultsFolder;
    if (edited.openResults != filled.openResults) values.openResults = edited.openResults;
    if (edited.reuseConnections != filled.reuseConnections)
      values.reuseConnections = edited.reuseConnections;
  });
  if (failure) {
    ShowCentredMessage("Настройки", *failure, QMessageBox::Critical);
    // Returns before the stop request, so the dialog stays open with its edits and a check under
    // way goes on.
    return;
  }
  closing_.request_stop();
  QDialog::accept();
}

// QDialog also brings Escape and the window's close button here, so those end a check too.
void SettingsDialog::reject() {
  closing_.request_stop();
  QDialog::reject();
}
