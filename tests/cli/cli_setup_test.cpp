// What the command line refuses before it fetches anything, with exit status 2 and a
// message that says why: bad usage, the program's place, the category file, the output
// file and its folder, a store resume cannot read, the certificate, the key and its pass
// phrase. And what it accepts: the pass phrase
// file that only its owner can read, a key that is not encrypted; its help and version.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <functional>

#include "store/results_store.h"
#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

// Runs the program as a child process with something wrong in its setup, and then with nothing
// wrong. Each Refusal row gives the arguments, a part of the expected message and an optional
// prepare step. The CliRefusal test serves a catalog, lets prepare spoil the fixture or the
// environment, and only then starts the program. Each row has to end alike: status 2, no request
// to the server, nothing on standard output, no log file. CliAccepts is the counterpart, with runs
// that must end with status 0.
struct Refusal {
  const char* name;
  std::vector<std::string> arguments;
  const char* error;  // a part of standard error
  // Prepares the case in the test's folders; may change the environment.
  std::function<void(CliTest&, std::map<std::string, std::string>&)> prepare = {};
};
void PrintTo(const Refusal& c, std::ostream* out) { *out << c.name; }

// The temporary stream closes at the end of its statement, so the text is written out before the
// mode is set. permissions() replaces the whole mode, whatever the umask left; perms alone decides
// who can read the file, and one caller lets group and others in.
void WriteOwnerOnly(const fs::path& file, const std::string& text, fs::perms perms) {
  std::ofstream(file) << text;
  fs::permissions(file, perms);
}

// A store with an interrupted run.
void LeaveAnInterruptedRun(CliTest& fixture, std::map<std::string, std::string>&) {
  StoreResult<std::unique_ptr<ResultsStore>> store = ResultsStore::Open(fixture.dir / "runs.sqlite");
  ASSERT_TRUE(store) << store.reason();
  (void)(*store)->RunStarted({{"https://127.0.0.1:1/catalog/c0"}, false, "https://127.0.0.1:1", {}, {}});
}

// A store with an interrupted run, its first page then overwritten.
void DamageTheStore(CliTest& fixture, std::map<std::string, std::string>& environment) {
  LeaveAnInterruptedRun(fixture, environment);
  std::fstream bytes(fixture.dir / "runs.sqlite", std::ios::in | std::ios::out | std::ios::binary);
  bytes.seekp(100);
  bytes.write("\xff\xff\xff\xff\xff\xff\xff\xff", 8);
}

class CliRefusal : public CliTest, public testing::WithParamInterface<Refusal> {};

TEST_P(CliRefusal, FetchesNothingAndSaysWhy) {
  const Refusal& c = GetParam();
  // Serve also writes categories.txt, so it has to come before prepare, which may delete or
  // replace that file.
  Serve(MakeCatalog({2}));
  std::ofstream(cwd / "there.csv") << "kept";
  std::map<std::string, std::string> environment = Environment();
  // prepare is empty in rows where the arguments alone cause the refusal, and calling an empty
  // std::function throws.
  if (c.prepare) c.prepare(*this, environment);

  EXPECT_EQ(Run(c.arguments, environment), 2);
  EXPECT_NE(Last().Errors().find(c.error), std::string::npos) << Last().Errors();
  EXPECT_TRUE(server.Requests().empty());
  EXPECT_EQ(Last().Output(), "");
  EXPECT_TRUE(LogFiles(dir).empty());
  EXPECT_EQ(ReadFile(cwd / "there.csv"), "kept");
  EXPECT_EQ(Occurrences(Last().Errors(), TestKeyPassphrase()), 0);
}

// Arguments that pass by themselves: item 0 is in the list and new.csv does not exist yet, so a
// row using them is refused only for what its prepare step spoils.
const std::vector<std::string> kRun = {"run", "--output", "new.csv", "0"};

INSTANTIATE_TEST_SUITE_P(
    Table, CliRefusal,
    testing::Values(
        Refusal{"AnUnknownOption", {"run", "--bogus", "0"}, "ошибка в командной строке"},
        Refusal{"NoItem", {"run"}, "ошибка в командной строке"},
        Refusal{"NoCommand", {}, "ошибка в командной строке"},
        Refusal{"AnUnknownCommand", {"fly"}, "ошибка в командной строке"},
        Refusal{"APassphraseAsAnArgument",
                {"run", "--passphrase", "x", "0"},
                "ошибка в командной строке"},
        Refusal{"NoDirFolder", kRun, "(--dir)",
                [](CliTest& fixture, auto&) { fs::remove_all(fixture.dir); }},
        Refusal{"NoCategoriesFile", kRun, "не нашла файл с рубриками",
                [](CliTest& fixture, auto&) { fs::remove(fixture.dir / "categories.txt"); }},
        Refusal{"AnUnreadableCategoriesFile", kRun, "categories.txt",
                [](CliTest& fixture, auto&) {
                  fs::remove(fixture.dir / "categories.txt");
                  fs::create_symlink("categories.txt", fixture.dir / "categories.txt");  // a loop
                }},
        Refusal{"AnUnknownItem", {"run", "Нет такой"}, "Нет такой рубрики"},
        // A category of another site than the settings' is never fetched.
        Refusal{"ACategoryOfAnotherSite", {"run", "0", "1"},
                "Рубрика «Чужая» на другом сайте: https://127.0.0.2:1, а адрес сайта в настройках https://127.0.0.1:",
                [](CliTest& fixture, auto&) {
                  fixture.WriteCategories("Своя=" + fixture.server.Url("/catalog/c0") +
                                          "\nЧужая=https://127.0.0.2:1/catalog/c0\n");
                }},
        Refusal{"NoSite", kRun, "Не задан адрес сайта, работа не начата: укажите его",
                [](CliTest&, auto& environment) { environment["PRODUCER_SCRAPER_BASE_URL"] = ""; }},
        Refusal{"NoInterruptedRunToResume", {"resume"}, "Нет прерванной выгрузки"},
        // The store's own reason, not that it holds no interrupted run.
        Refusal{"ResumeOnAForeignStore", {"resume"}, "»: это не файл базы SQLite",
                [](CliTest& fixture, auto&) {
                  std::ofstream(fixture.dir / "runs.sqlite") << "not a database";
                }},
        Refusal{"ResumeOnADamagedStore", {"resume"}, "повреждён", DamageTheStore},
        Refusal{"ACategoriesFolder", kRun, "Файл с рубриками не является обычным файлом",
                [](CliTest& fixture, auto&) {
                  fs::remove(fixture.dir / "categories.txt");
                  fs::create_directory(fixture.dir / "categories.txt");
                }},
        Refusal{"ACategoriesPipe", kRun, "Файл с рубриками не является обычным файлом",
                [](CliTest& fixture, auto&) {
                  fs::remove(fixture.dir / "categories.txt");
                  ASSERT_EQ(::mkfifo((fixture.dir / "categories.txt").c_str(), 0600), 0);
                }},
        Refusal{"ACategoriesFileOver16MB", kRun, "Файл с рубриками больше 16 МБ",
                [](CliTest& fixture, auto&) {
                  fs::resize_file(fixture.dir / "categories.txt", (16u << 20) + 1);  // sparse
                }},
        Refusal{"NewOnlyWithoutAStore", {"run", "--new-only", "--output", "new.csv", "0"},
                "--new-only: не удалось открыть",
                [](CliTest& fixture, auto&) {
                  std::ofstream(fixture.dir / "runs.sqlite") << "not a database";
                }},
        Refusal{"AnExistingOutputFile", {"run", "--output", "there.csv", "0"}, "уже есть"},
        Refusal{"AnOutputFolderThatIsNot", {"run", "--output", "none/new.csv", "0"}, "Нет папки"},
        // A folder that takes no new file, as a read-only mount or a full disk would not.
        Refusal{"AnOutputFolderThatTakesNoFile",
                {"run", "--output", "/proc/self/new.xlsx", "0"},
                "В папку «/proc/self» нельзя записать файл результатов: "},
        Refusal{"ResumeIntoAnOutputFolderThatTakesNoFile",
                {"resume", "--output", "/proc/self/new.csv"},
                "нельзя записать файл результатов", LeaveAnInterruptedRun},
        Refusal{"AnOutputOfAnotherKind", {"run", "--output", "new.txt", "0"}, ".xlsx или .csv"},
        Refusal{"NoCertificate", kRun, "Не найден файл сертификата",
                [](CliTest& fixture, auto&) { fs::remove(fixture.cwd / "01cert.pem"); }},
        Refusal{"AnUnreadableCertificate", kRun, "Не удалось прочитать сертификат",
                [](CliTest& fixture, auto&) {
                  fs::remove(fixture.cwd / "01cert.pem");
                  fs::create_directory(fixture.cwd / "01cert.pem");
                }},
        Refusal{"NoKey", kRun, "Не найден файл ключа",
                [](CliTest& fixture, auto&) { fs::remove(fixture.cwd / "01key.pem"); }},
        Refusal{"AnEncryptedKeyWithoutPassphrase", kRun, "Не задан пароль к ключу",
                [](CliTest&, auto& env) { env.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE"); }},
        Refusal{"AWrongPassphrase", kRun, "Пароль к ключу не подошёл",
                [](CliTest&, auto& env) { env["PRODUCER_SCRAPER_KEY_PASSPHRASE"] = "wrong"; }},
        Refusal{"APassphraseFileOthersCanRead",
                {"run", "--passphrase-file", "../pass", "--output", "new.csv", "0"},
                "доступен не только владельцу",
                [](CliTest& fixture, auto& env) {
                  env.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE");
                  WriteOwnerOnly(fixture.root.path() / "pass", TestKeyPassphrase() + "\n",
                                 fs::perms::owner_read | fs::perms::owner_write |
                                     fs::perms::group_read | fs::perms::others_read);
                }},
        Refusal{"AWrongPassphraseFile",
                {"run", "--passphrase-file", "../pass", "--output", "new.csv", "0"},
                "Пароль к ключу не подошёл",
                [](CliTest& fixture, auto& env) {
                  env.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE");
                  WriteOwnerOnly(fixture.root.path() / "pass", "wrong\n",
                                 fs::perms::owner_read | fs::perms::owner_write);
                }},
        // The key the settings file names is the one the refusal names.
        Refusal{"AWrongPassphraseFileForTheKeyOfTheSettings",
                {"run", "--passphrase-file", "../pass", "--output", "new.csv", "0"},
                "mykey.pem (--passphrase-file)",
                [](CliTest& fixture, auto& env) {
                  env.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE");
                  fs::rename(fixture.cwd / "01key.pem", fixture.cwd / "mykey.pem");
                  std::ofstream(fixture.dir / "settings.ini") << "[site]\nkey = mykey.pem\n";
                  WriteOwnerOnly(fixture.root.path() / "pass", "wrong\n",
                                 fs::perms::owner_read | fs::perms::owner_write);
                }},
        Refusal{"NoPassphraseFile",
                {"run", "--passphrase-file", "../none", "0"},
                "Не удалось открыть файл с паролем",
                [](CliTest&, auto& env) { env.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE"); }},
        Refusal{"AProgramInATempFolder", kRun, "Программа запущена из временной папки!",
                [](CliTest& fixture, auto&) {
                  fs::create_directory(fixture.root.path() / "Temp");
                  fixture.program = fixture.root.path() / "Temp" / "producer-scraper-cli";
                  fs::copy_file(PRODUCER_SCRAPER_CLI, fixture.program);
                  fs::copy_file(fixture.dir / "categories.txt",
                                fixture.root.path() / "Temp" / "categories.txt");
                }}),
    [](const testing::TestParamInfo<Refusal>& test) { return std::string(test.param.name); });

class CliAccepts : public CliTest {};

// A pass phrase file that only its owner can read opens the encrypted key; a key that is
// not encrypted needs none. Neither pass phrase reaches the output.
TEST_F(CliAccepts, APassphraseFileOfItsOwnerOnlyOrAPlainKey) {
  Serve(MakeCatalog({2}));
  std::map<std::string, std::string> environment = Environment();
  environment.erase("PRODUCER_SCRAPER_KEY_PASSPHRASE");
  // The line break is not part of the phrase: the key must open although the file ends with one.
  WriteOwnerOnly(root.path() / "pass", TestKeyPassphrase() + "\n",
                 fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_EQ(Run({"run", "--passphrase-file", "../pass", "--output", "a.csv", "0"}, environment), 0)
      << Last().Errors();
  EXPECT_EQ(ReadCsv(cwd / "a.csv").rows.size(), 3u);
  EXPECT_EQ(Occurrences(Last().Output() + Last().Errors(), TestKeyPassphrase()), 0);
  for (const fs::path& log : LogFiles(dir))
    EXPECT_EQ(Occurrences(ReadFile(log), TestKeyPassphrase()), 0);

  fs::remove(cwd / "01key.pem");
  fs::copy_file(TestCertsDir() / "01key-plain.pem", cwd / "01key.pem");
  // Neither the variable nor the option supplies a phrase here. The output gets a new name because
  // a.csv now exists and would be refused.
  EXPECT_EQ(Run({"run", "--output", "b.csv", "0"}, environment), 0) << Last().Errors();
  EXPECT_EQ(ReadCsv(cwd / "b.csv").rows.size(), 3u);
}

TEST_F(CliAccepts, HelpListsTheExitStatusesAndVersionTheProjectsVersion) {
  ASSERT_EQ(Run({"--help"}), 0);
  const std::string help = Last().Output();
  for (const char* part : {"categories", "run", "resume", "runs", "export", "forget-passphrase",
                           "--dir", "0  выгрузка закончена", "1  выгрузка закончена, но",
                           "2  ошибка в командной строке",
                           "3  выгрузка остановлена сигналом (SIGINT, SIGTERM, SIGHUP)",
                           "4  с --strict: выгрузка закончена"})
    EXPECT_NE(help.find(part), std::string::npos) << part;
  ASSERT_EQ(Run({"run", "--help"}), 0);
  for (const char* part : {"--test-export", "--output", "--new-only", "--skip-known", "--strict",
                           "--reuse-connections", "--passphrase-file", "ITEM"})
    EXPECT_NE(Last().Output().find(part), std::string::npos) << part;
  ASSERT_EQ(Run({"resume", "--help"}), 0);
  for (const char* part : {"--reuse-connections", "--strict"})
    EXPECT_NE(Last().Output().find(part), std::string::npos) << part;
  EXPECT_EQ(Last().Output().find("--skip-known"), std::string::npos);  // the run's own choice
  ASSERT_EQ(Run({"--version"}), 0);
  EXPECT_EQ(Last().Output(),
            std::string("producer-scraper-cli ") + PRODUCER_SCRAPER_PROJECT_VERSION + "\n");
}

}  // namespace
