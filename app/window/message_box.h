// Modal message boxes of the program, centred on the screen (not over the window): a
// message with one OK button, or with one more that offers an action, and a question with
// two. Each call blocks in the box's own
// event loop until the user closes it. Window thread only.
#pragma once

#include <string_view>

#include <QMessageBox>

void ShowCentredMessage(std::string_view caption, std::string_view text,
                        QMessageBox::Icon icon = QMessageBox::NoIcon);

// The question with the buttons Yes and No, labelled `yes` and `no`, Yes the default;
// true when Yes was chosen. Closing the box answers No.
bool AskCentredQuestion(std::string_view caption, std::string_view text, std::string_view yes,
                        std::string_view no);

// The message with the buttons "OK" (the default) and `action` (the box's Open button);
// true when `action` was chosen. Closing the box answers OK.
bool ShowCentredMessageOffering(std::string_view caption, std::string_view text,
                                QMessageBox::Icon icon, std::string_view action);
