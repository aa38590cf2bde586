#include "app/window/message_box.h"

#include <QGuiApplication>
#include <QScreen>

namespace {

QString ToQString(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

void CentreOnScreen(QWidget& box) {
  const QScreen* screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) return;
  box.adjustSize();
  QRect frame = box.frameGeometry();
  frame.moveCenter(screen->availableGeometry().center());
  box.move(frame.topLeft());
}

}  // namespace

void ShowCentredMessage(std::string_view caption, std::string_view text, QMessageBox::Icon icon) {
  QMessageBox box(icon, ToQString(caption), ToQString(text), QMessageBox::Ok);
  box.setWindowModality(Qt::ApplicationModal);
  CentreOnScreen(box);
  box.exec();
}
