// A front end's pass phrase prompt that gives scripted answers and records every question,
// for the tests of the unlock order (the window's real dialog is driven in the window
// tests).
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "app/key_unlock.h"

// One answer: a pass phrase (ticking "remember" or not), or the user declining.
struct ScriptedAnswer {
  std::optional<std::string> passphrase;
  bool remember = false;
};

inline ScriptedAnswer Typed(std::string passphrase, bool remember = false) {
  return {std::move(passphrase), remember};
}
inline const ScriptedAnswer kDeclined{};

class ScriptedPrompt : public PassphrasePrompt {
 public:
  explicit ScriptedPrompt(std::vector<ScriptedAnswer> answers = {}) : answers_(std::move(answers)) {}

  std::optional<PassphraseAnswer> Ask(const PassphraseQuestion& question) override {
    questions.push_back(question);
    if (questions.size() > answers_.size()) {
      ADD_FAILURE() << "asked " << questions.size() << " times, scripted " << answers_.size();
      return std::nullopt;
    }
    const ScriptedAnswer& answer = answers_[questions.size() - 1];
    if (!answer.passphrase) return std::nullopt;
    return PassphraseAnswer{SharedSecret::Copy(*answer.passphrase), answer.remember};
  }

  std::vector<PassphraseQuestion> questions;

 private:
  std::vector<ScriptedAnswer> answers_;
};
