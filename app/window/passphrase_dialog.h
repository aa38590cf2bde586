// The window's way of asking for the client key's pass phrase: a modal dialog captioned
// "Внимание!" with a text that names the key file, a field that hides what is typed, a
// check box "Запомнить" (greyed out when no keyring can remember the answer) and the
// buttons "OK" and "Отмена". Each Ask blocks in the dialog's own event loop.
//
// Window thread only. The typed text goes into a SharedSecret; the field's buffer and the
// UTF-8 copy made from it are overwritten before Qt lets them go, and the field forgets
// its undo history. What Qt keeps beyond that (the key events' texts, the fragments of
// the field's text left in freed memory as it grew key by key) cannot be reached to wipe.
#pragma once

#include <optional>

#include "app/key_unlock.h"

class PassphraseDialogPrompt : public PassphrasePrompt {
 public:
  std::optional<PassphraseAnswer> Ask(const PassphraseQuestion& question) override;
};
