// The unlock before a run without a keyring: the files are checked first, a key that
// opens needs nobody, a missing or wrong pass phrase is asked for at most three times,
// and every refusal is one log literal that names the file. Real key files throughout.
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/key_unlock.h"
#include "app/messages.h"
#include "tests/support/temp_folder.h"
#include "tests/app/scripted_prompt.h"
#include "tests/support/test_certs.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own folder with a certificate and its key. The folder is declared before the
// two paths because they are built from it, and members are initialised in the order of
// declaration.
class KeyUnlockTest : public ::testing::Test {
 protected:
  KeyUnlockTest() { Use("01cert.pem", "01key.pem"); }

  // Replaces both files; a null name leaves that one absent. The old file is removed first because
  // copy_file fails when its target exists.
  void Use(const char* cert, const char* key) {
    for (const auto& [from, to] : {std::pair{cert, certFile}, std::pair{key, keyFile}}) {
      fs::remove_all(to);
      if (from != nullptr) fs::copy_file(TestCertsDir() / from, to);
    }
  }

  // An empty argument means that no pass phrase is configured at all, which is not the same as a
  // wrong one.
  KeyUnlock Unlock(const std::string& configured = {}) const {
    FetchConfig files;
    files.certFile = certFile;
    files.keyFile = keyFile;
    if (!configured.empty()) files.keyPassphrase = SharedSecret::Copy(configured);
    return KeyUnlock(files, nullptr);
  }

  TempFolder folder;
  const fs::path certFile = folder.path() / "01cert.pem";
  const fs::path keyFile = folder.path() / "01key.pem";
  const std::string right = TestKeyPassphrase();
};

// The right pass phrase is configured in every row, so only the files can cause the refusal. Each
// row spoils one thing: a file is absent, a key stands where the certificate belongs or the
// reverse, or the key belongs to another certificate. No question may be asked, since no answer
// could help.
TEST_F(KeyUnlockTest, FileProblemsRefuseTheStartWithoutAskingAndNameTheFile) {
  struct Case {
    const char* cert;
    const char* key;
    std::string_view literal;
    bool namesTheKey;
  };
  const Case cases[] = {
      {nullptr, "01key.pem", messages::kNoRunCertificateMissing, false},
      {"01key-plain.pem", "01key.pem", messages::kNoRunCertificateUnreadable, false},
      {"01cert.pem", nullptr, messages::kNoRunKeyMissing, true},
      {"01cert.pem", "ca.pem", messages::kNoRunKeyUnreadable, true},
      {"01cert.pem", "other-server.key", messages::kNoRunKeyNotOfCertificate, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    Use(c.cert, c.key);
    ScriptedPrompt prompt;
    const KeyUnlocking unlocking = Unlock(right).Unlock(&prompt);
    EXPECT_FALSE(unlocking.ready);
    EXPECT_EQ(unlocking.refusal,
              std::string(c.literal) + (c.namesTheKey ? keyFile : certFile).string());
    EXPECT_TRUE(prompt.questions.empty());
  }
}

// A configured pass phrase that fits, and then a key without encryption; the same prompt serves
// both and must stay unasked.
TEST_F(KeyUnlockTest, AKeyThatOpensNeedsNobody) {
  ScriptedPrompt prompt;
  KeyUnlock configured = Unlock(right);
  const KeyUnlocking unlocking = configured.Unlock(&prompt);
  ASSERT_TRUE(unlocking.ready);
  EXPECT_EQ(unlocking.passphrase.View(), right);

  Use("01cert.pem", "01key-plain.pem");
  EXPECT_TRUE(Unlock().Unlock(&prompt).ready) << "a plain key needs no pass phrase";
  EXPECT_TRUE(prompt.questions.empty());
}

// Runs once with nothing configured and once with a wrong pass phrase. The configured one does not
// count as an answer: in both rounds the first question is not marked as following a wrong answer,
// and the second is.
TEST_F(KeyUnlockTest, AsksUntilAnAnswerOpensTheKeyAndKeepsThatOneForLaterStarts) {
  for (const std::string& configured : {std::string(), std::string("not-the-pass-phrase")}) {
    SCOPED_TRACE(configured);
    ScriptedPrompt prompt({Typed("wrong"), Typed(right)});
    KeyUnlock unlock = Unlock(configured);
    const KeyUnlocking unlocking = unlock.Unlock(&prompt);
    ASSERT_TRUE(unlocking.ready);
    EXPECT_EQ(unlocking.passphrase.View(), right);
    ASSERT_EQ(prompt.questions.size(), 2u);
    EXPECT_EQ(prompt.questions[0].keyFile, keyFile);
    EXPECT_FALSE(prompt.questions[0].afterWrongAnswer);
    EXPECT_TRUE(prompt.questions[1].afterWrongAnswer);
    EXPECT_FALSE(prompt.questions[0].canRemember) << "there is no keyring";

    ScriptedPrompt later;
    const KeyUnlocking again = unlock.Unlock(&later);
    EXPECT_TRUE(again.ready);
    // Compares addresses, not text: the later start must hand out the same buffer, not an equal
    // copy.
    EXPECT_EQ(again.passphrase.View().data(), unlocking.passphrase.View().data())
        << "one copy for every run";
    EXPECT_TRUE(later.questions.empty());
  }
}

// The last row shows that answers are taken literally: an empty one is wrong, and so is the right
// pass phrase with a line end after it.
TEST_F(KeyUnlockTest, DecliningOrThreeWrongAnswersRefuseTheStart) {
  struct Case {
    std::vector<ScriptedAnswer> answers;
    std::string_view literal;
  };
  const Case cases[] = {
      {{kDeclined}, messages::kNoRunPassphraseCancelled},
      {{Typed("wrong"), kDeclined}, messages::kNoRunPassphraseCancelled},
      {{Typed("wrong"), Typed(""), Typed(right + "\n")}, messages::kNoRunPassphraseWrongThrice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    ScriptedPrompt prompt(c.answers);
    const KeyUnlocking unlocking = Unlock().Unlock(&prompt);
    EXPECT_FALSE(unlocking.ready);
    EXPECT_TRUE(unlocking.passphrase.Empty());
    EXPECT_EQ(unlocking.refusal, std::string(c.literal) + keyFile.string());
    // As many questions as answers: declining ends the asking at once, and no fourth question
    // follows three wrong answers.
    EXPECT_EQ(prompt.questions.size(), c.answers.size());
  }
}

// With nobody to ask, the two cases keep separate texts, so the log tells a pass phrase that is
// absent from one that does not fit.
TEST_F(KeyUnlockTest, WithoutAPromptAMissingOrWrongPassphraseIsRefused) {
  EXPECT_EQ(Unlock().Unlock(nullptr).refusal,
            std::string(messages::kNoRunPassphraseMissing) + keyFile.string());
  EXPECT_EQ(Unlock("not-the-pass-phrase").Unlock(nullptr).refusal,
            std::string(messages::kNoRunPassphraseWrong) + keyFile.string());
}

// The ".." is resolved within the name, so both spellings give one key name; a path already
// absolute stays as it is.
TEST_F(KeyUnlockTest, ARelativeKeyFileIsNamedByItsAbsolutePath) {
  EXPECT_EQ(KeyringKeyName("01key.pem"), fs::current_path() / "01key.pem");
  EXPECT_EQ(KeyringKeyName("keys/../01key.pem"), fs::current_path() / "01key.pem");
  EXPECT_EQ(KeyringKeyName(keyFile), keyFile);
}

}  // namespace
