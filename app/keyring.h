// The desktop's keyring, where the client key's pass phrase may be remembered for a user:
// one item per key file, found by the key file's absolute path. The window and the
// command line both use it through this interface; OpenDesktopKeyring gives the system's
// (on Linux the Secret Service of the session bus, keyring_secret_service.cpp; a port
// replaces that file).
//
// The Secret Service item: label "producer-scraper: пароль ключа <path>", attributes
// application = "producer-scraper" and key-file = <absolute path of the key file>, in the
// default collection. `secret-tool clear application producer-scraper key-file <path>`
// forgets it.
//
// Threads: one thread at a time (the window thread, or the command line's). Errors: none
// are thrown. A keyring that is absent (no session bus, no service), locked, or that does
// not answer within the keyring's time limit is not available: Lookup finds nothing,
// Store and Clear do nothing and return false, and nothing ever asks the user to unlock
// it. Once it has not answered in time, it is taken as absent for the keyring's lifetime,
// so no later call waits again. Pass phrases come and go as SharedSecret only; none is
// logged or shown.
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>

#include "fetch/shared_secret.h"

class Keyring {
 public:
  virtual ~Keyring() = default;

  // True when a keyring is there, answers and is unlocked, so Lookup and Store can work.
  virtual bool Available() = 0;
  // The pass phrase remembered for `keyFile` (an absolute path); empty when there is none.
  virtual SharedSecret Lookup(const std::filesystem::path& keyFile) = 0;
  // Remembers `passphrase` for `keyFile`, replacing one remembered before. True when stored.
  virtual bool Store(const std::filesystem::path& keyFile, const SharedSecret& passphrase) = 0;
  // Forgets what is remembered for `keyFile`. True when something was forgotten.
  virtual bool Clear(const std::filesystem::path& keyFile) = 0;
};

// How long one call may wait for the desktop's keyring.
inline constexpr std::chrono::milliseconds kKeyringAnswerTime{3000};

// The desktop's keyring. Opening it does not talk to it yet.
std::unique_ptr<Keyring> OpenDesktopKeyring(
    std::chrono::milliseconds answerTime = kKeyringAnswerTime);
