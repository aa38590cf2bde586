// The start with an encrypted client key, through the real window, the real pass phrase
// dialog and real runs against the local catalog server. These tests have no session bus
// (window_test_main), so the desktop keyring is absent: the prompt still asks, with
// "Запомнить" greyed out.
#include <filesystem>
#include <functional>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/messages.h"
#include "tests/app/window_unlock_support.h"

namespace {

namespace fs = std::filesystem;

// Presses start with scripted answers to the pass phrase prompt and checks which prompts appeared,
// whether a run began and what was logged. A test first puts the certificate and key files in the
// wanted state, then builds a window and passes Start the answers in order; Start gives back the
// prompts seen. Runs that begin are followed to their end and counted by their card requests at
// the server. Refused starts must leave no current run.
std::string ReadAll(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST_F(WindowStart, AnEncryptedKeyIsAskedForUntilTheAnswerOpensItAndTheRunUsesThatAnswer) {
  // The non-ASCII answer has to survive the way from the dialog to the key and the run, and it is
  // distinctive enough to search the logs for.
  const std::string cyrillic = "Пароль ключа";
  ASSERT_TRUE(WriteTestKeyEncryptedWith(keyFile, cyrillic));
  auto form = MakeWindow(Maker("", OpenDesktopKeyring()));

  const std::vector<SeenPrompt> seen = Start(*form, {Answer("wrong", true), Answer(cyrillic)});
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[0].title, "Внимание!");
  EXPECT_EQ(seen[0].text, std::string(messages::kPassphraseQuestion) + keyFile.string());
  // The second prompt asks with a different text, because the first answer did not open the key.
  EXPECT_EQ(seen[1].text, std::string(messages::kPassphraseWrongQuestion) + keyFile.string());
  for (const SeenPrompt& prompt : seen) {
    EXPECT_TRUE(prompt.hidesTyping);
    EXPECT_FALSE(prompt.rememberEnabled) << "no keyring to remember in";
    EXPECT_EQ(prompt.buttons, (std::vector<std::string>{"OK", "Отмена"}));
  }
  ASSERT_TRUE(RanToTheEnd(*form));
  EXPECT_EQ(CardRequests(), 2);

  // The next start uses the answer that opened the key, and asks nothing.
  EXPECT_TRUE(Start(*form, {}).empty());
  ASSERT_TRUE(RanToTheEnd(*form));
  // The count is cumulative: two cards for the first run and two more for this one.
  EXPECT_EQ(CardRequests(), 4);

  // Both the memo and the log files are searched, for the accepted answer and for the rejected
  // one.
  std::string everything;
  for (const std::string& line : form->LogLines()) everything += line + "\n";
  for (const fs::path& log : LogFiles(executableFolder.path())) everything += ReadAll(log);
  EXPECT_EQ(everything.find(cyrillic), std::string::npos) << "the pass phrase is never logged";
  EXPECT_EQ(everything.find("wrong"), std::string::npos);
}

TEST_F(WindowStart, CancelOrThreeWrongAnswersStartNoRunAndLogWhy) {
  struct Case {
    std::vector<PromptAction> answers;
    std::string_view literal;
  };
  const Case cases[] = {
      {{kPressCancel}, messages::kNoRunPassphraseCancelled},
      {{Answer("wrong"), kPressCancel}, messages::kNoRunPassphraseCancelled},
      {{Answer("one"), Answer("two"), Answer("three")}, messages::kNoRunPassphraseWrongThrice},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.literal);
    auto form = MakeWindow(Maker("not-the-pass-phrase", nullptr));
    // One prompt for each answer, so 1, 2 and 3 in the table's order; after the third wrong answer
    // there is no fourth prompt.
    EXPECT_EQ(Start(*form, c.answers).size(), c.answers.size());
    EXPECT_EQ(form->CurrentRun(), nullptr);
    const std::vector<std::string> lines = form->LogLines();
    // The window is new in each case, so the reason for the refusal is the only line in its memo.
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_TRUE(lines[0].ends_with(std::string(c.literal) + keyFile.string())) << lines[0];
    EXPECT_TRUE(form->StartButton->isEnabled());
  }
  // Checked once after the loop, this covers all three cases: a refused start sends no request and
  // writes no log file.
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_TRUE(LogFiles(executableFolder.path()).empty());
}

TEST_F(WindowStart, AKeyThatIsNotEncryptedNeedsNoPassphrase) {
  fs::copy_file(TestCertsDir() / "01key-plain.pem", keyFile, fs::copy_options::overwrite_existing);
  auto form = MakeWindow(Maker("", OpenDesktopKeyring()));
  EXPECT_TRUE(Start(*form, {}).empty());
  ASSERT_TRUE(RanToTheEnd(*form));
  EXPECT_EQ(CardRequests(), 2);
}

TEST_F(WindowStart, MissingOrUnfittingFilesAreReportedBeforeAnyPageIsFetched) {
  struct Case {
    const char* name;
    std::function<void()> spoil;
    std::string tail;
  };
  const Case cases[] = {
      {"no certificate", [&] { fs::remove(certFile); },
       std::string(messages::kNoRunCertificateMissing) + certFile.string()},
      {"no key", [&] { fs::remove(keyFile); },
       std::string(messages::kNoRunKeyMissing) + keyFile.string()},
      {"a folder as key", [&] { fs::remove(keyFile), fs::create_directory(keyFile); },
       std::string(messages::kNoRunKeyUnreadable) + keyFile.string()},
      {"another certificate's key",
       [&] {
         // This file exists and is a key, so the case gets past the checks for a missing or
         // unreadable file and fails on the match with the certificate.
         fs::copy_file(TestCertsDir() / "other-server.key", keyFile,
                       fs::copy_options::overwrite_existing);
       },
       std::string(messages::kNoRunKeyNotOfCertificate) + keyFile.string()},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case damages the files, so both are put back first. remove_all also copes with a file
    // that is already gone and with the folder the third case leaves in place of the key.
    for (const auto& [file, name] : {std::pair{certFile, "01cert.pem"}, {keyFile, "01key.pem"}}) {
      fs::remove_all(file);
      fs::copy_file(TestCertsDir() / name, file);
    }
    c.spoil();
    auto form = MakeWindow(Maker(right, nullptr));
    EXPECT_TRUE(Start(*form, {}).empty()) << "nothing to ask for";
    EXPECT_EQ(form->CurrentRun(), nullptr);
    ASSERT_FALSE(form->LogLines().empty());
    EXPECT_TRUE(form->LogLines().back().ends_with(c.tail)) << form->LogLines().back();
  }
  EXPECT_TRUE(server.Requests().empty());
}

TEST_F(WindowStart, NothingSelectedShowsTheMessageAndAsksNothing) {
  auto form = MakeWindow(Maker("", nullptr));
  form->CatsListBox->clearSelection();
  // Must exist before Start, because the message box holds that call until it is closed.
  const MessageBoxCloser closer;
  EXPECT_TRUE(Start(*form, {}).empty());
  ASSERT_TRUE(closer.seen().has_value());
  EXPECT_EQ(closer.seen()->text, messages::kNoCategorySelected);
  EXPECT_EQ(form->CurrentRun(), nullptr);
  EXPECT_TRUE(form->LogLines().empty());
}

}  // namespace
