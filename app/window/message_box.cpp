/*
 * Builds the program's modal boxes on one QMessageBox subclass that moves itself to the screen's
 * centre as it is shown. The functions make a box on the stack, set its buttons and block in
 * exec(); the two that offer a choice compare the button exec() returns with the affirmative one,
 * so closing the box counts as the other.
 */
#include "app/window/message_box.h"

#include <QAbstractButton>
#include <QGuiApplication>
#include <QScreen>
#include <QShowEvent>

#include "app/window/qt_text.h"

namespace {

// Centres itself once shown, when its final size is known.
class CentredMessageBox : public QMessageBox {
 public:
  using QMessageBox::QMessageBox;

 protected:
  void showEvent(QShowEvent* event) override {
    QMessageBox::showEvent(event);
    // Without a primary screen the box stays where Qt put it. The frame, title bar included, is
    // centred because move() places the frame's corner.
    const QScreen* screen = QGuiApplication::primaryScreen();
    if (screen == nullptr) return;
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
};

}  // namespace

void ShowCentredMessage(std::string_view caption, std::string_view text, QMessageBox::Icon icon) {
  CentredMessageBox box(icon, Q(caption), Q(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  box.exec();
}

bool AskCentredQuestion(std::string_view caption, std::string_view text, std::string_view yes,
                        std::string_view no) {
  CentredMessageBox box(QMessageBox::Question, Q(caption), Q(text), QMessageBox::Yes | QMessageBox::No);
  // A new label leaves the button's identity alone, so exec() still returns Yes or No.
  box.button(QMessageBox::Yes)->setText(Q(yes));
  box.button(QMessageBox::No)->setText(Q(no));
  box.setDefaultButton(QMessageBox::Yes);
  box.setEscapeButton(QMessageBox::No);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Yes;
}

bool ShowCentredMessageOffering(std::string_view caption, std::string_view text,
                                QMessageBox::Icon icon, std::string_view action) {
  CentredMessageBox box(icon, Q(caption), Q(text), QMessageBox::Open | QMessageBox::Ok);
  box.button(QMessageBox::Open)->setText(Q(action));
  box.setDefaultButton(QMessageBox::Ok);
  box.setEscapeButton(QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  return box.exec() == QMessageBox::Open;
}
