#include "app/window/passphrase_dialog.h"

#include <openssl/crypto.h>

#include <string>
#include <string_view>

#include <QCheckBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/messages.h"
#include "app/window/qt_text.h"

namespace {

// Takes the typed text out of the field and wipes what can be wiped of it.
SharedSecret TakeTypedText(QLineEdit& field) {
  const QString text = field.text();  // shares the field's own buffer
  QByteArray utf8 = text.toUtf8();
  SharedSecret typed = SharedSecret::Copy({utf8.constData(), static_cast<std::size_t>(utf8.size())});
  OPENSSL_cleanse(utf8.data(), static_cast<std::size_t>(utf8.size()));
  // Overwritten in place (writing through constData keeps the buffer shared), so the
  // field's buffer is clean before the field lets go of it.
  OPENSSL_cleanse(const_cast<QChar*>(text.constData()),
                  static_cast<std::size_t>(text.size()) * sizeof(QChar));
  field.setText(QString());  // also clears the field's undo history
  return typed;
}

}  // namespace

std::optional<PassphraseAnswer> PassphraseDialogPrompt::Ask(const PassphraseQuestion& question) {
  QDialog dialog;
  dialog.setWindowTitle(Q(messages::kEnvironmentCaption));
  dialog.setWindowModality(Qt::ApplicationModal);
  const std::string_view asked =
      question.afterWrongAnswer ? messages::kPassphraseWrongQuestion : messages::kPassphraseQuestion;
  auto* text = new QLabel(Q(asked) + QString::fromStdString(question.keyFile.string()), &dialog);
  text->setTextFormat(Qt::PlainText);  // a file name is never markup
  text->setWordWrap(true);
  auto* field = new QLineEdit(&dialog);
  field->setEchoMode(QLineEdit::Password);
  auto* remember = new QCheckBox(Q(messages::kRememberPassphrase), &dialog);
  remember->setEnabled(question.canRemember);
  auto* buttons = new QDialogButtonBox(&dialog);
  buttons->addButton(Q(messages::kOk), QDialogButtonBox::AcceptRole)->setDefault(true);
  buttons->addButton(Q(messages::kCancel), QDialogButtonBox::RejectRole);
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);

  auto* layout = new QVBoxLayout(&dialog);
  for (QWidget* part : {static_cast<QWidget*>(text), static_cast<QWidget*>(field),
                        static_cast<QWidget*>(remember), static_cast<QWidget*>(buttons)}) {
    layout->addWidget(part);
  }
  field->setFocus();
  const bool given = dialog.exec() == QDialog::Accepted;
  SharedSecret typed = TakeTypedText(*field);
  if (!given) return std::nullopt;
  return PassphraseAnswer{std::move(typed), question.canRemember && remember->isChecked()};
}
