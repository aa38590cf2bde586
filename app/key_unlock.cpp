/*
 * Tries pass phrases against the client key in a fixed order until a check ends the search, and
 * turns the last check into a ready or a refused result. Unlock starts with the phrase held in
 * passphrase_, goes on to the keyring's and hands over to Ask when there is a prompt. Each
 * candidate goes through CheckWith, which changes no state; Finish alone replaces passphrase_, and
 * only after a usable check, so a later Unlock begins with the phrase that worked.
 */
#include "app/key_unlock.h"

#include <system_error>
#include <utility>

#include "app/messages.h"
#include "text/log_text.h"

namespace {

// Falls back to the path as given when the current directory can't be had, so nothing is thrown
// for it. Normalising is textual and doesn't resolve symlinks: in /home/u, "keys/../client.key"
// becomes "/home/u/client.key".
std::filesystem::path Absolute(const std::filesystem::path& file) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(file, error);
  return (error ? file : absolute).lexically_normal();
}

bool AboutTheCertificate(KeyCheckOutcome outcome) {
  return outcome == KeyCheckOutcome::CertificateMissing ||
         outcome == KeyCheckOutcome::CertificateUnreadable;
}

// Usable shares the final return only to complete the switch; Finish calls this for failed checks
// alone.
std::string_view RefusalOf(KeyCheckOutcome outcome) {
  switch (outcome) {
    case KeyCheckOutcome::CertificateMissing:
      return messages::kNoRunCertificateMissing;
    case KeyCheckOutcome::CertificateUnreadable:
      return messages::kNoRunCertificateUnreadable;
    case KeyCheckOutcome::KeyMissing:
      return messages::kNoRunKeyMissing;
    case KeyCheckOutcome::KeyUnreadable:
      return messages::kNoRunKeyUnreadable;
    case KeyCheckOutcome::KeyNotOfCertificate:
      return messages::kNoRunKeyNotOfCertificate;
    case KeyCheckOutcome::PassphraseMissing:
      return messages::kNoRunPassphraseMissing;
    case KeyCheckOutcome::PassphraseWrong:
    case KeyCheckOutcome::Usable:
      break;
  }
  return messages::kNoRunPassphraseWrong;
}

}  // namespace

std::filesystem::path KeyringKeyName(const std::filesystem::path& keyFile) {
  return Absolute(keyFile);
}

KeyUnlock::KeyUnlock(const FetchConfig& files, std::shared_ptr<Keyring> keyring)
    : certFile_(files.certFile),
      keyFile_(files.keyFile),
      passphrase_(files.keyPassphrase),
      keyring_(std::move(keyring)) {}

KeyUnlocking KeyUnlock::Unlock(PassphrasePrompt* prompt) {
  KeyCheck check = CheckWith(passphrase_);
  // An outcome that another pass phrase can't change, good or bad, ends here, before the keyring
  // or the user is troubled.
  if (!NeedsAnotherPassphrase(check.outcome)) return Finish(check, passphrase_);
  const bool keyringThere = keyring_ && keyring_->Available();
  if (keyringThere) {
    const SharedSecret remembered = keyring_->Lookup(KeyringKeyName(keyFile_));
    if (!remembered.Empty()) {
      const KeyCheck withRemembered = CheckWith(remembered);
      if (!NeedsAnotherPassphrase(withRemembered.outcome)) return Finish(withRemembered, remembered);
    }
  }
  // Reports the first check, even if a remembered phrase was tried and failed after it.
  if (prompt == nullptr) return Finish(check, passphrase_);
  return Ask(*prompt, keyringThere);
}

KeyUnlocking KeyUnlock::Ask(PassphrasePrompt& prompt, bool canRemember) {
  const PassphraseQuestion first{KeyringKeyName(keyFile_), false, canRemember};
  for (int attempt = 1; attempt <= kPassphraseAttempts; ++attempt) {
    PassphraseQuestion question = first;
    // False on attempt 1, true on attempts 2 and 3.
    question.afterWrongAnswer = attempt > 1;
    const std::optional<PassphraseAnswer> answer = prompt.Ask(question);
    if (!answer)
      return Refused(messages::kNoRunPassphraseCancelled, keyFile_,
                     KeyCheckOutcome::PassphraseMissing, true);
    const KeyCheck check = CheckWith(answer->passphrase);
    // Only a pass phrase problem uses up an attempt; a file that went missing meanwhile, say,
    // leaves the loop through Finish.
    if (NeedsAnotherPassphrase(check.outcome)) continue;
    // Stored only after the key has opened, so a mistyped phrase never reaches the keyring.
    if (check.outcome == KeyCheckOutcome::Usable && answer->remember && canRemember) {
      keyring_->Store(question.keyFile, answer->passphrase);  // not remembered: asked again
    }
    return Finish(check, answer->passphrase);
  }
  return Refused(messages::kNoRunPassphraseWrongThrice, keyFile_, KeyCheckOutcome::PassphraseWrong);
}

KeyCheck KeyUnlock::CheckWith(const SharedSecret& passphrase) const {
  FetchConfig config;
  config.certFile = certFile_;
  config.keyFile = keyFile_;
  config.keyPassphrase = passphrase;
  return CheckClientKey(config);
}

KeyUnlocking KeyUnlock::Finish(const KeyCheck& check, const SharedSecret& passphrase) {
  if (check.outcome != KeyCheckOutcome::Usable) {
    return Refused(RefusalOf(check.outcome),
                   AboutTheCertificate(check.outcome) ? certFile_ : keyFile_, check.outcome);
  }
  passphrase_ = passphrase;  // the one copy from now on; an earlier one is let go
  return {true, passphrase, {}, KeyCheckOutcome::Usable, false};
}

KeyUnlocking KeyUnlock::Refused(std::string_view literal, const std::filesystem::path& file,
                                KeyCheckOutcome outcome, bool declined) const {
  return {false, {}, std::string(literal) + OneLine(Absolute(file).string()), outcome, declined};
}
