/*
 * Answers the first question with the stored pass phrase and declines later ones, noting whether a
 * wrong answer led to them.
 */
#include "cli/passphrase_file_prompt.h"

std::optional<PassphraseAnswer> PassphraseFilePrompt::Ask(const PassphraseQuestion& question) {
  if (given_) {
    refused_ = refused_ || question.afterWrongAnswer;
    return std::nullopt;
  }
  given_ = true;
  return PassphraseAnswer{passphrase_, false};
}
