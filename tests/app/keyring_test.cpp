// The desktop keyring against a real Secret Service (a private bus and keyring daemon of
// the test's own): items kept apart per key file, found and forgotten by the attributes
// the README documents for secret-tool, a locked keyring that is not used and asks
// nobody, and the unlock order with a keyring: configured pass phrase, keyring, prompt.
#include <libsecret/secret.h>
#include <stdio.h>

#include <filesystem>
#include <memory>
#include <string>

#include <gtest/gtest.h>

#include "app/key_unlock.h"
#include "app/keyring.h"
#include "tests/support/temp_folder.h"
#include "tests/app/scripted_prompt.h"
#include "tests/support/test_certs.h"

namespace fs = std::filesystem;

namespace {

// Runs a shell command line made of the test's own constant texts; its output, or
// nothing when it failed.
std::optional<std::string> Output(const std::string& command, const std::string& input = {}) {
  // The input is wrapped in single quotes for the shell, so neither it nor a key path may contain
  // one. printf adds no line break: "by hand" reaches the command as exactly those seven bytes. An
  // empty input means no pipe at all.
  const std::string line = input.empty() ? command : "printf '%s' '" + input + "' | " + command;
  FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return std::nullopt;
  std::string output;
  char buffer[256];
  // Reads until fread returns zero, so the command's whole output is taken before pclose waits for
  // it to exit.
  while (const std::size_t read = std::fread(buffer, 1, sizeof buffer, pipe)) {
    output.append(buffer, read);
  }
  // The status is that of the last command in a pipeline. A non-zero one discards the output, so a
  // grep that matches nothing gives no value rather than "0\n".
  return ::pclose(pipe) == 0 ? std::optional(output) : std::nullopt;
}

const std::string kSecretTool = "secret-tool ";
// Starts with a space so that it can follow a secret-tool subcommand directly. The names and the
// path must equal the attributes the keyring stores, or the tool and the keyring would not see
// each other's items.
std::string Attributes(const fs::path& keyFile) {
  return " application producer-scraper key-file '" + keyFile.string() + "'";
}

// Returns void because the ASSERT macros leave the function with a plain return.
void LockTheDefaultCollection() {
  GError* error = nullptr;
  SecretService* service = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, &error);
  ASSERT_NE(service, nullptr);
  SecretCollection* collection = secret_collection_for_alias_sync(
      service, SECRET_COLLECTION_DEFAULT, SECRET_COLLECTION_NONE, nullptr, &error);
  ASSERT_NE(collection, nullptr);
  // The list only borrows the collection. g_list_free releases the links and not what they point
  // to, hence the separate unref below.
  GList* objects = g_list_append(nullptr, collection);
  // The call returns how many objects were locked, so 1 means that the default collection really
  // is locked now.
  EXPECT_EQ(secret_service_lock_sync(service, objects, nullptr, nullptr, &error), 1);
  g_list_free(objects);
  g_object_unref(collection);
  g_object_unref(service);
}

TEST(PrivateKeyring, RemembersOnePassphrasePerKeyFile) {
  const auto keyring = OpenDesktopKeyring();
  ASSERT_TRUE(keyring->Available());
  // Both paths end in the same file name, so a keyring that looked at the name alone would mix the
  // two items up.
  const fs::path first = "/keys/first/01key.pem", second = "/keys/second/01key.pem";
  EXPECT_TRUE(keyring->Lookup(first).Empty());

  // The Cyrillic text checks that a pass phrase outside ASCII comes back byte for byte.
  ASSERT_TRUE(keyring->Store(first, SharedSecret::Copy("пароль первого")));
  ASSERT_TRUE(keyring->Store(second, SharedSecret::Copy("second")));
  EXPECT_EQ(keyring->Lookup(first).View(), "пароль первого");
  EXPECT_EQ(keyring->Lookup(second).View(), "second");

  ASSERT_TRUE(keyring->Store(first, SharedSecret::Copy("replaced")));
  EXPECT_EQ(keyring->Lookup(first).View(), "replaced");
  // Without --all the tool shows a single match and would hide a duplicate. The count is of output
  // lines that start with "secret", one for each item, and grep ends its number with a line break.
  EXPECT_EQ(Output(kSecretTool + "search --all" + Attributes(first) + " 2>&1 | grep -c '^secret'"),
            "1\n")
      << "storing again replaces the item";

  // Clear reports whether it removed something: true for the stored item, false when repeated. The
  // other file's item must survive both calls.
  EXPECT_TRUE(keyring->Clear(first));
  EXPECT_TRUE(keyring->Lookup(first).Empty());
  EXPECT_FALSE(keyring->Clear(first)) << "nothing left to forget";
  EXPECT_EQ(keyring->Lookup(second).View(), "second");
}

TEST(PrivateKeyring, SecretToolFindsAndForgetsWhatItRemembers) {
  const auto keyring = OpenDesktopKeyring();
  const fs::path keyFile = "/home/user/scraper/01key.pem";
  ASSERT_TRUE(keyring->Store(keyFile, SharedSecret::Copy("remembered")));
  // The tool adds a line break only on a terminal, so through the pipe the output is the bare pass
  // phrase.
  EXPECT_EQ(Output(kSecretTool + "lookup" + Attributes(keyFile)), "remembered");
  const std::optional<std::string> found = Output(kSecretTool + "search" + Attributes(keyFile));
  ASSERT_TRUE(found.has_value());
  EXPECT_NE(found->find("label = producer-scraper: пароль ключа " + keyFile.string()),
            std::string::npos)
      << *found;

  // Only the exit status matters here: a successful clear that prints nothing still gives a value,
  // an empty string.
  ASSERT_TRUE(Output(kSecretTool + "clear" + Attributes(keyFile)).has_value());
  EXPECT_TRUE(keyring->Lookup(keyFile).Empty());

  // The opposite direction: an item made by the tool under a different label is found, so Lookup
  // goes by the attributes and not by the label.
  ASSERT_TRUE(Output(kSecretTool + "store --label=by-hand" + Attributes(keyFile), "by hand"));
  EXPECT_EQ(keyring->Lookup(keyFile).View(), "by hand");
}

TEST(PrivateKeyring, ALockedKeyringIsNotUsedAndAsksNobody) {
  const auto keyring = OpenDesktopKeyring();
  const fs::path keyFile = "/keys/01key.pem";
  // Stored before locking, so that the empty Lookup below comes from the lock and not from a
  // missing item.
  ASSERT_TRUE(keyring->Store(keyFile, SharedSecret::Copy("remembered")));
  LockTheDefaultCollection();
  EXPECT_FALSE(keyring->Available());
  EXPECT_TRUE(keyring->Lookup(keyFile).Empty());
  EXPECT_FALSE(keyring->Store(keyFile, SharedSecret::Copy("other")));
  EXPECT_FALSE(keyring->Clear(keyFile));
}

// Gives each test a folder with a certificate and its encrypted key, and a keyring that outlives
// the single KeyUnlock objects. The members are initialised before the constructor's body runs,
// which is why it can already copy to keyFile.
class UnlockWithKeyring : public ::testing::Test {
 protected:
  UnlockWithKeyring() {
    fs::copy_file(TestCertsDir() / "01cert.pem", folder.path() / "01cert.pem");
    fs::copy_file(TestCertsDir() / "01key.pem", keyFile);
  }

  // Builds a new KeyUnlock on each call, as a program start would, so only the keyring carries
  // anything over. An empty text leaves keyPassphrase unset.
  KeyUnlock Unlock(const std::string& configured) const {
    FetchConfig files;
    files.certFile = folder.path() / "01cert.pem";
    files.keyFile = keyFile;
    if (!configured.empty()) files.keyPassphrase = SharedSecret::Copy(configured);
    return KeyUnlock(files, keyring);
  }

  // Must stay declared before keyFile, whose initialiser uses its path.
  TempFolder folder;
  const fs::path keyFile = folder.path() / "01key.pem";
  const std::shared_ptr<Keyring> keyring = OpenDesktopKeyring();
  const std::string right = TestKeyPassphrase();
};

TEST_F(UnlockWithKeyring, TheConfiguredPassphraseComesFirstThenTheKeyringThenThePrompt) {
  struct Case {
    const char* name;
    std::string configured, remembered;
    std::vector<ScriptedAnswer> answers;
  };
  // In the last row "wrong" and "also wrong" both fail to open the key, so the prompt is asked
  // once and its answer is used. The other rows script no answers, so any question fails them.
  const Case cases[] = {
      {"configured wins", right, "wrong", {}},
      {"remembered without a configured one", "", right, {}},
      {"remembered mends a wrong configured one", "wrong", right, {}},
      {"asked when neither opens it", "wrong", "also wrong", {Typed(right)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All rows share one key file, so this replaces what the row before left in the keyring.
    ASSERT_TRUE(keyring->Store(keyFile, SharedSecret::Copy(c.remembered)));
    ScriptedPrompt prompt(c.answers);
    const KeyUnlocking unlocking = Unlock(c.configured).Unlock(&prompt);
    EXPECT_TRUE(unlocking.ready);
    EXPECT_EQ(unlocking.passphrase.View(), right);
    EXPECT_EQ(prompt.questions.size(), c.answers.size());
    for (const PassphraseQuestion& question : prompt.questions) {
      EXPECT_TRUE(question.canRemember);
    }
    // The typed answer does not tick "remember", so even the useless "also wrong" stays as it was.
    EXPECT_EQ(keyring->Lookup(keyFile).View(), c.remembered) << "nothing stored unasked";
  }
}

TEST_F(UnlockWithKeyring, ARememberedAnswerIsStoredOnlyWhenItOpensTheKey) {
  // The wrong answer leads to a second question, which the user declines. The key stays closed and
  // the tick on the first answer has no effect.
  ScriptedPrompt declined({Typed("wrong", true), kDeclined});
  EXPECT_FALSE(Unlock("").Unlock(&declined).ready);
  EXPECT_TRUE(keyring->Lookup(keyFile).Empty()) << "a wrong answer is never remembered";

  ScriptedPrompt notTicked({Typed(right, false)});
  EXPECT_TRUE(Unlock("").Unlock(&notTicked).ready);
  EXPECT_TRUE(keyring->Lookup(keyFile).Empty());

  // Both answers are ticked, but only the second opens the key, so that is the one found in the
  // keyring afterwards.
  ScriptedPrompt ticked({Typed("wrong", true), Typed(right, true)});
  EXPECT_TRUE(Unlock("").Unlock(&ticked).ready);
  EXPECT_EQ(keyring->Lookup(keyFile).View(), right);

  // Has no scripted answers, so a single question would record a failure. The pass phrase must
  // come from the item stored just above.
  ScriptedPrompt none;
  EXPECT_TRUE(Unlock("").Unlock(&none).ready) << "the next start asks nothing";
  EXPECT_TRUE(Unlock("").Unlock(nullptr).ready) << "nor a front end that cannot ask";
}

}  // namespace
