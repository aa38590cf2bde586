// The start with an encrypted client key and a real desktop keyring (a private bus and
// keyring daemon for each test): "Запомнить" stores the answer so that the next program
// asks nothing, and the configured pass phrase (the environment's) still wins.
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "app/key_unlock.h"
#include "tests/app/window_unlock_support.h"

namespace {

TEST_F(WindowStart, ARememberedAnswerIsStoredAndTheNextProgramAsksNothing) {
  const std::shared_ptr<Keyring> keyring = OpenDesktopKeyring();
  {
    auto form = MakeWindow(Maker("", keyring));
    const std::vector<SeenPrompt> seen =
        Start(*form, {Answer("wrong", true), Answer(right, true)});
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_TRUE(seen[0].rememberEnabled);
    ASSERT_TRUE(RanToTheEnd(*form));
  }
  EXPECT_EQ(keyring->Lookup(KeyringKeyName(keyFile)).View(), right);

  // A new program: a new window, unlock and keyring, and no pass phrase in the settings.
  auto later = MakeWindow(Maker("", OpenDesktopKeyring()));
  EXPECT_TRUE(Start(*later, {}).empty());
  ASSERT_TRUE(RanToTheEnd(*later));
  EXPECT_EQ(CardRequests(), 4);
}

TEST_F(WindowStart, AnAnswerNotToBeRememberedIsNotStored) {
  const std::shared_ptr<Keyring> keyring = OpenDesktopKeyring();
  auto form = MakeWindow(Maker("", keyring));
  EXPECT_EQ(Start(*form, {Answer(right)}).size(), 1u);
  ASSERT_TRUE(RanToTheEnd(*form));
  EXPECT_TRUE(keyring->Lookup(KeyringKeyName(keyFile)).Empty());
}

TEST_F(WindowStart, TheConfiguredPassphraseWinsOverTheKeyring) {
  const std::shared_ptr<Keyring> keyring = OpenDesktopKeyring();
  ASSERT_TRUE(keyring->Store(KeyringKeyName(keyFile), SharedSecret::Copy("remembered, wrong")));
  auto form = MakeWindow(Maker(right, keyring));
  EXPECT_TRUE(Start(*form, {}).empty());
  ASSERT_TRUE(RanToTheEnd(*form));
  EXPECT_EQ(keyring->Lookup(KeyringKeyName(keyFile)).View(), "remembered, wrong");
}

}  // namespace
