// The command line with a real desktop keyring (a private one, see
// tests/support/with-private-keyring.sh): a pass phrase the keyring remembers for the key
// opens it, forget-passphrase forgets it, and without a keyring forget-passphrase says so.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>

#include "app/key_unlock.h"
#include "app/keyring.h"
#include "tests/cli/cli_test_support.h"

namespace {

class CliKeyring : public CliTest {
 protected:
  // The program's environment on the private bus, with no pass phrase of its own.
  std::map<std::string, std::string> OnTheBus() const {
    std::map<std::string, std::string> environment = Environment();
    environment.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE");
    environment["DBUS_SESSION_BUS_ADDRESS"] = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    return environment;
  }

  const std::filesystem::path keyName = KeyringKeyName(cwd / "01key.pem");
  const std::unique_ptr<Keyring> keyring = OpenDesktopKeyring();
};

TEST_F(CliKeyring, ARememberedPassphraseOpensTheKeyUntilItIsForgotten) {
  ASSERT_TRUE(keyring->Available());
  ASSERT_TRUE(keyring->Store(keyName, SharedSecret::Copy(TestKeyPassphrase())));
  Serve(MakeCatalog({2}));
  ASSERT_EQ(Run({"run", "--output", "k.csv", "0"}, OnTheBus()), 0) << Last().Errors();
  EXPECT_EQ(ReadCsv(cwd / "k.csv").rows.size(), 3u);

  ASSERT_EQ(Run({"forget-passphrase"}, OnTheBus()), 0) << Last().Errors();
  EXPECT_NE(Last().Errors().find("забыт"), std::string::npos) << Last().Errors();
  EXPECT_NE(Last().Errors().find(keyName.string()), std::string::npos) << Last().Errors();
  EXPECT_TRUE(keyring->Lookup(keyName).Empty());
  ASSERT_EQ(Run({"forget-passphrase"}, OnTheBus()), 0) << Last().Errors();
  EXPECT_NE(Last().Errors().find("не был запомнен"), std::string::npos) << Last().Errors();

  EXPECT_EQ(Run({"run", "--output", "none.csv", "0"}, OnTheBus()), 2);
  EXPECT_NE(Last().Errors().find("Не задан пароль к ключу"), std::string::npos) << Last().Errors();
}

// The key the settings file names is the one whose pass phrase goes.
TEST_F(CliKeyring, ForgetsThePassphraseOfTheKeyTheSettingsName) {
  std::filesystem::copy_file(cwd / "01key.pem", cwd / "mykey.pem");
  std::ofstream(dir / "settings.ini") << "[site]\nkey = mykey.pem\n";
  const std::filesystem::path named = KeyringKeyName(cwd / "mykey.pem");
  ASSERT_TRUE(keyring->Store(named, SharedSecret::Copy(TestKeyPassphrase())));
  ASSERT_TRUE(keyring->Store(keyName, SharedSecret::Copy(TestKeyPassphrase())));
  ASSERT_EQ(Run({"forget-passphrase"}, OnTheBus()), 0) << Last().Errors();
  EXPECT_NE(Last().Errors().find(named.string() + "» забыт"), std::string::npos) << Last().Errors();
  EXPECT_TRUE(keyring->Lookup(named).Empty());
  EXPECT_FALSE(keyring->Lookup(keyName).Empty());
  ASSERT_TRUE(keyring->Clear(keyName));
}

TEST_F(CliKeyring, ForgettingWithoutAKeyringSaysSo) {
  ASSERT_TRUE(keyring->Store(keyName, SharedSecret::Copy(TestKeyPassphrase())));
  std::map<std::string, std::string> environment = OnTheBus();
  environment.erase("DBUS_SESSION_BUS_ADDRESS");
  EXPECT_EQ(Run({"forget-passphrase"}, environment), 2);
  EXPECT_NE(Last().Errors().find("недоступна"), std::string::npos) << Last().Errors();
  EXPECT_FALSE(keyring->Lookup(keyName).Empty());
}

}  // namespace
