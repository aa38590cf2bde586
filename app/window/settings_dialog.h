// The "Настройки" dialog: edits the settings file through the program session. Its fields
// are the site's address (https only, checked as it is typed: what is wrong shows below
// it, and neither saving nor the check goes until it is right), the site's display name,
// the extra CA file, the client certificate and key (each with a file picker), the results
// folder (with a folder picker), whether the workbook is opened and whether a run keeps
// its connection to the site between pages; "Проверить
// соединение" makes one GET of the address with the certificate (asking for the key's
// pass phrase when the key needs one) and shows the answer below it. A value that an
// environment variable fixes is shown, greyed out, with the variable's name. "Сохранить"
// writes what changed and closes the dialog; a file that cannot be written is said in a
// message box and the dialog stays. On a first start a sentence above the fields says why
// it is shown.
//
// Window thread only. The connection check's GET goes on a thread of the session's; its
// answer comes back through a queued call, and a dialog that is gone by then, or closed
// meanwhile (which ends the GET), gets none. The session is not owned and outlives the
// dialog.
#pragma once

#include <stop_token>

#include <QCheckBox>
#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include "app/program_session.h"

class SettingsDialog : public QDialog {
 public:
  SettingsDialog(ProgramSession& session, bool firstStart, QWidget* parent = nullptr);
  ~SettingsDialog() override;

  // The settings file's values as the fields give them (those the environment fixes as the
  // file has them).
  SettingsValues Edited() const;
  // Whether a connection check is under way.
  bool Checking() const { return checking_; }

  void accept() override;
  void reject() override;

  QLabel* const Explanation;
  QLineEdit* const SiteEdit;
  QLabel* const SiteProblem;
  QLineEdit* const NameEdit;
  QLineEdit* const CaEdit;
  QPushButton* const CaPicker;
  QLineEdit* const CertificateEdit;
  QPushButton* const CertificatePicker;
  QLineEdit* const KeyEdit;
  QPushButton* const KeyPicker;
  QLineEdit* const FolderEdit;
  QPushButton* const FolderPicker;
  QCheckBox* const OpenResultsBox;
  QCheckBox* const ReuseConnectionsBox;
  QPushButton* const CheckButton;
  QLabel* const CheckAnswer;
  QPushButton* const SaveButton;
  QPushButton* const CancelButton;

 private:
  void FillFields();
  void LayOut();
  void ConnectFields();
  void SiteTyped();
  void PickFile(QLineEdit* field, const QString& caption);
  void PickFolder();
  void CheckConnection();
  void ShowAnswer(const ConnectionAnswer& answer);

  ProgramSession& session_;
  std::stop_source closing_;  // ends a check under way
  bool checking_ = false;
};
