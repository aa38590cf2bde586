// The command line's answer to the key's pass phrase question: the pass phrase read from
// --passphrase-file (app/passphrase_file.h), given once. The command line never asks a
// person, so when that pass phrase has not opened the key it declines the next question,
// and tells afterwards that the file's pass phrase was the wrong one.
//
// Threads: the main thread only. The pass phrase is a secret: it is never logged or shown.
#pragma once

#include "app/key_unlock.h"

class PassphraseFilePrompt final : public PassphrasePrompt {
 public:
  explicit PassphraseFilePrompt(SharedSecret passphrase) : passphrase_(std::move(passphrase)) {}

  std::optional<PassphraseAnswer> Ask(const PassphraseQuestion& question) override;

  // True once the file's pass phrase was given and did not open the key.
  bool Refused() const { return refused_; }

 private:
  SharedSecret passphrase_;
  bool given_ = false;
  bool refused_ = false;
};
