// Finding the pass phrase that opens the client key, before a run starts: the configured
// one (from the environment), then the one the desktop's keyring remembers for the key
// file, then, where the front end can ask, what the user types, at most three times. The
// certificate and key files are checked on the way, so a missing or unreadable file or a
// key of another certificate stops the start before any page is fetched.
//
// Threads: the front end's thread only (the window thread). Ownership: the unlock keeps
// the pass phrase that opened the key last as the one copy that later runs share; it
// shares the keyring. Errors: none are thrown for the files or the keyring; a start that
// may not go ahead comes back with one log literal that says why. No pass phrase appears
// in any text.
#pragma once

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "app/keyring.h"
#include "fetch/fetch_config.h"
#include "fetch/key_check.h"
#include "fetch/shared_secret.h"

// What the front end is asked: the key file (absolute), whether the user's last answer
// did not open it, and whether the answer can be remembered (a keyring is available).
struct PassphraseQuestion {
  std::filesystem::path keyFile;
  bool afterWrongAnswer = false;
  bool canRemember = false;
};

struct PassphraseAnswer {
  SharedSecret passphrase;
  bool remember = false;  // store it in the keyring once it opens the key
};

// How a front end asks the user for the pass phrase. Ask returns nothing when the user
// declines to give one.
class PassphrasePrompt {
 public:
  virtual ~PassphrasePrompt() = default;
  virtual std::optional<PassphraseAnswer> Ask(const PassphraseQuestion& question) = 0;
};

// The outcome of one start: ready with the pass phrase for the run, or refused with a log
// literal (": ...", ending with the file's path) that says why, and what the check of the
// files found (`declined`: the user gave no pass phrase when asked).
struct KeyUnlocking {
  bool ready = false;
  SharedSecret passphrase;
  std::string refusal;
  KeyCheckOutcome outcome = KeyCheckOutcome::Usable;
  bool declined = false;
};

inline constexpr int kPassphraseAttempts = 3;

// The key file's name as the keyring knows it: absolute and lexically normal.
std::filesystem::path KeyringKeyName(const std::filesystem::path& keyFile);

class KeyUnlock {
 public:
  // `files` gives certFile, keyFile and the configured keyPassphrase (may be empty);
  // `keyring` may be null where there is none.
  KeyUnlock(const FetchConfig& files, std::shared_ptr<Keyring> keyring);

  // Whether the unlock is for these two files.
  bool IsFor(const std::filesystem::path& certFile, const std::filesystem::path& keyFile) const {
    return certFile == certFile_ && keyFile == keyFile_;
  }

  // Checks the files and finds the pass phrase; `prompt` null: never asks (a front end
  // that cannot ask). A key that is not encrypted is ready at once.
  KeyUnlocking Unlock(PassphrasePrompt* prompt);

 private:
  KeyCheck CheckWith(const SharedSecret& passphrase) const;
  KeyUnlocking Finish(const KeyCheck& check, const SharedSecret& passphrase);
  KeyUnlocking Ask(PassphrasePrompt& prompt, bool canRemember);
  KeyUnlocking Refused(std::string_view literal, const std::filesystem::path& file,
                       KeyCheckOutcome outcome, bool declined = false) const;

  std::filesystem::path certFile_, keyFile_;
  SharedSecret passphrase_;  // the configured one until another opens the key
  std::shared_ptr<Keyring> keyring_;
};
