// Modal message boxes of the program: one OK button, centred on the screen (not over the
// window). Each call blocks in the box's own event loop until the user closes it.
// Window thread only.
#pragma once

#include <string_view>

#include <QMessageBox>

void ShowCentredMessage(std::string_view caption, std::string_view text,
                        QMessageBox::Icon icon = QMessageBox::NoIcon);
