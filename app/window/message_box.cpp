#include "app/window/message_box.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// Centres itself once shown, when its final size is known.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
};

}  // namespace

void ShowCentredMessage(std::string_view caption, std::string_view text, QMessageBox::Icon icon) {
  CentredMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool AskCentredQuestion(std::string_view caption, std::string_view text, std::string_view yes,
                        std::string_view no) {
  CentredMessageBox box(QMessageBox::Question, ToQString(caption), ToQString(text),
                        QMessageBox::Yes | QMessageBox::No);
  box.button(QMessageBox::Yes)->setText(ToQString(yes));
  box.button(QMessageBox::No)->setText(ToQString(no));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

bool ShowCentredMessageOffering(std::string_view caption, std::string_view text,
                                QMessageBox::Icon icon, std::string_view action) {
  CentredMessageBox box(icon, ToQString(caption), ToQString(text),
                        QMessageBox::Open | QMessageBox::Ok);
  box.button(QMessageBox::Open)->setText(ToQString(action));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Open;
}
