// The settings: the settings file read with inih (good, missing, malformed and unreadable
// files), what its values mean, the environment winning over it and over the build's
// defaults, the pass phrase taken out of the environment and never written, and the file
// updated in place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "app/settings.h"
#include "app/settings_file.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_files.h"

namespace {

namespace fs = std::filesystem;

// Binary mode keeps each "\r\n" of a text as two bytes on any platform. An existing file is cut to
// nothing first, and the stream closes at the end of the statement, so the next line of a test can
// already read the bytes.
void Write(const fs::path& file, const std::string& text) { std::ofstream(file, std::ios::binary) << text; }

// Works on the real environment of the test process, so it has to leave it without these four
// names: other tests in the same process would see them. The pass phrase goes by being taken, the
// other three by hand.
TEST(Settings, TheEnvironmentIsTakenOnceAndThePassphraseLeavesIt) {
  setenv("PRODUCER_SCRAPER_BASE_URL", "https://catalog.example:8443//", 1);
  setenv("PRODUCER_SCRAPER_DISPLAY_NAME", "Каталог", 1);
  setenv("PRODUCER_SCRAPER_KEY_PASSPHRASE", "s3cret-pass", 1);
  setenv("PRODUCER_SCRAPER_CA_FILE", "/etc/extra-ca.pem", 1);
  // The values come as they were given: the address still has both its closing slashes here, as
  // tidying it is no part of the taking.
  const EnvironmentSettings environment = TakeEnvironmentSettings();
  EXPECT_EQ(environment.baseUrl, "https://catalog.example:8443//");
  EXPECT_EQ(environment.displayName, "Каталог");
  EXPECT_EQ(environment.keyPassphrase.View(), "s3cret-pass");
  EXPECT_EQ(environment.caFile, "/etc/extra-ca.pem");
  // Child processes inherit the environment, so a pass phrase left in it would reach every program
  // started later.
  EXPECT_EQ(std::getenv("PRODUCER_SCRAPER_KEY_PASSPHRASE"), nullptr);
  // The pass phrase is not in this list: the second taking below finds none because the first one
  // removed it.
  for (const char* name : {"PRODUCER_SCRAPER_BASE_URL", "PRODUCER_SCRAPER_DISPLAY_NAME",
                           "PRODUCER_SCRAPER_CA_FILE"}) {
    unsetenv(name);
  }
  const EnvironmentSettings none = TakeEnvironmentSettings();
  // Each of the three is an optional, so this asks whether a value is there at all, not whether
  // its text is empty.
  EXPECT_FALSE(none.baseUrl || none.displayName || none.caFile);
  EXPECT_TRUE(none.keyPassphrase.Empty());
}

TEST(Settings, TheBuildsDefaultsServeWhatNothingGives) {
  // Nothing comes from the file (first argument) or from the environment (third). The folder is
  // what relative paths are read from; with no path given it must leave no trace in the results.
  const Settings settings = EffectiveSettings({}, "/etc/x", {});
  // Both expected texts are macros from the build, so the test holds for a build configured with
  // another site.
  EXPECT_EQ(settings.baseUrl, PRODUCER_SCRAPER_EXPECTED_BASE_URL);
  EXPECT_EQ(settings.displayName, PRODUCER_SCRAPER_EXPECTED_DISPLAY_NAME);
  EXPECT_TRUE(settings.keyPassphrase.Empty());
  EXPECT_TRUE(settings.caFile.empty());
  EXPECT_EQ(settings.certificate, "01cert.pem");
  EXPECT_EQ(settings.key, "01key.pem");
  EXPECT_TRUE(settings.resultsFolder.empty());
  EXPECT_TRUE(settings.openResults);
  EXPECT_FALSE(settings.reuseConnections);
}

// One file with the less usual forms that must be accepted: a byte order mark, CRLF line ends, a
// colon in place of "=", a semicolon inside a value, a negative number, "yes" for true, and a
// section nobody knows. The semicolon right after the mark also ends the hex escape; a hex digit
// there would be taken into it.
constexpr const char* kFullFile =
    "\xEF\xBB\xBF; the program's settings\r\n"
    "[site]\r\n"
    "base_url = https://catalog.example/\r\n"
    "display_name = Каталог производителей\r\n"
    "ca_file = certs/extra-ca.pem\r\n"
    "certificate = 02cert.pem\r\n"
    "key: /keys/02key.pem\r\n"
    "[results]\r\n"
    "folder = ~/Выгрузки; за неделю\r\n"
    "open = false\r\n"
    "[network]\r\n"
    "reuse_connections = true\r\n"
    "[window]\r\n"
    "x = -20\r\ny = 40\r\nwidth = 900\r\nheight = 500\r\nmaximized = yes\r\n"
    "[later]\r\n"
    "anything = goes\r\n";

// What each value means, read from the file's folder; the environment wins over the file.
TEST(Settings, AGoodFileGivesEveryValueAndTheEnvironmentWins) {
  TempFolder folder;
  Write(folder.path() / "settings.ini", kFullFile);
  const SettingsFileReading reading = ReadSettingsFile(folder.path() / "settings.ini");
  ASSERT_EQ(reading.outcome, SettingsFileReading::Outcome::Read) << reading.problem;
  EXPECT_EQ(reading.values.window, (WindowPlace{-20, 40, 900, 500, true}));

  // The home folder is passed in, so "~" becomes /home/u whoever runs the test.
  const Settings fromFile = EffectiveSettings(reading.values, folder.path(), {}, "/home/u");
  EXPECT_EQ(fromFile.baseUrl, "https://catalog.example");
  EXPECT_EQ(fromFile.displayName, "Каталог производителей");
  // A relative path is joined to the folder of the settings file, not to the working directory;
  // the absolute key path below stays as it is.
  EXPECT_EQ(fromFile.caFile, folder.path() / "certs/extra-ca.pem");
  EXPECT_EQ(fromFile.certificate, "02cert.pem");  // looked for where certificates are
  EXPECT_EQ(fromFile.key, "/keys/02key.pem");
  EXPECT_EQ(fromFile.resultsFolder, "/home/u/Выгрузки; за неделю");
  EXPECT_FALSE(fromFile.openResults);
  EXPECT_TRUE(fromFile.reuseConnections);

  // The pass phrase has a place here but none among the file's values, so the environment is its
  // source in this test.
  EnvironmentSettings environment;
  environment.baseUrl = "https://mirror.example:8443";
  environment.displayName = "Зеркало";
  environment.caFile = "/etc/mirror-ca.pem";
  environment.keyPassphrase = SharedSecret::Copy("from-the-environment");
  const Settings overridden = EffectiveSettings(reading.values, folder.path(), environment);
  EXPECT_EQ(overridden.baseUrl, "https://mirror.example:8443");
  EXPECT_EQ(overridden.displayName, "Зеркало");
  EXPECT_EQ(overridden.caFile, "/etc/mirror-ca.pem");
  EXPECT_EQ(overridden.keyPassphrase.View(), "from-the-environment");
  // The environment gave no certificate, so the file's value stays: the winning goes value by
  // value, not source by source.
  EXPECT_EQ(overridden.certificate, "02cert.pem");
}

// One row of the table below: how the file comes to be, and what reading it must give.
struct FileCase {
  const char* name;
  // Gets a path where nothing exists yet; doing nothing is how a row asks for a missing file.
  std::function<void(const fs::path& file)> make;
  SettingsFileReading::Outcome outcome;
  std::string problem;  // a part of it, with the file's path before
  // Compared for each outcome, so a malformed file must still give exactly its right lines, and an
  // unreadable one nothing.
  SettingsValues values;
};
// googletest finds this by its name and prints the row's name in a failure instead of the raw
// bytes of the struct.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class SettingsFile : public testing::TestWithParam<FileCase> {};

// A wrong line is named with its number; the right lines still count, the defaults serve
// the rest, and nothing of the file is changed by reading it.
TEST_P(SettingsFile, IsReadOrSaysWhatIsWrongWithIt) {
  const FileCase& c = GetParam();
  TempFolder folder;
  const fs::path file = folder.path() / "settings.ini";
  c.make(file);
  std::error_code ignored;
  // With an error code the check returns false instead of throwing, also for a link that leads to
  // itself. A folder, a missing file and such a link thus skip the comparison of bytes.
  const bool there = fs::is_regular_file(file, ignored);
  const std::string before = there ? ReadBytes(file) : "";
  const SettingsFileReading reading = ReadSettingsFile(file);
  EXPECT_EQ(reading.outcome, c.outcome);
  EXPECT_EQ(reading.values, c.values);
  if (c.problem.empty()) {
    EXPECT_EQ(reading.problem, "");
  } else {
    // The search starts at the word's second letter, so it matches whether the word opens the
    // sentence with a capital or stands inside it.
    EXPECT_NE(reading.problem.find("айл настроек «" + file.string() + "»"), std::string::npos)
        << reading.problem;
    EXPECT_NE(reading.problem.find(c.problem), std::string::npos) << reading.problem;
  }
  if (there) {
    EXPECT_EQ(ReadBytes(file), before);
  }
}

SettingsValues Site(std::string url) {
  SettingsValues values;
  values.baseUrl = std::move(url);
  return values;
}

// The names become parts of test names, so they must be unique and made of letters, digits and
// underscores. The too large file is 1048577 bytes, one above 1 << 20, and all semicolons, so its
// size is what must be refused and not its text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SettingsFile,
    testing::Values(
        FileCase{"Missing", [](const fs::path&) {}, SettingsFileReading::Outcome::Missing, "", {}},
        FileCase{"Empty", [](const fs::path& file) { Write(file, ""); },
                 SettingsFileReading::Outcome::Read, "", {}},
        FileCase{"EmptyValuesAndUnknownNames",
                 [](const fs::path& file) {
                   // A name with no value counts as not given, so the default can serve it. An
                   // unknown name or section is passed over without making the file malformed.
                   Write(file, "[site]\nbase_url =\nproxy = x\n[elsewhere]\nkey = k\n");
                 },
                 SettingsFileReading::Outcome::Read, "", {}},
        FileCase{"TheLastOfANameCounts",
                 [](const fs::path& file) {
                   Write(file, "[site]\nbase_url = https://a.example\nbase_url = https://b.example\n");
                 },
                 SettingsFileReading::Outcome::Read, "", Site("https://b.example")},
        FileCase{"ALineThatIsNoSettingAmongRightOnes",
                 [](const fs::path& file) {
                   Write(file, "[site]\nbase_url = https://a.example\nно это не настройка\n");
                 },
                 SettingsFileReading::Outcome::Malformed,
                 "строка 3: ожидается «[раздел]» или «имя = значение»", Site("https://a.example")},
        FileCase{"ASectionLeftOpen",
                 [](const fs::path& file) { Write(file, "\n\n[results\nfolder = /x\n"); },
                 SettingsFileReading::Outcome::Malformed, "строка 3:", {}},
        FileCase{"AnAddressThatIsNotHttps",
                 [](const fs::path& file) {
                   Write(file, "[site]\ndisplay_name = Сайт\nbase_url = http://a.example\n");
                 },
                 SettingsFileReading::Outcome::Malformed,
                 "строка 3: base_url: адрес сайта должен начинаться с https://; действует "
                 "значение по умолчанию",
                 [] {
                   // Built by a lambda called on the spot, because Site() sets just the address.
                   SettingsValues values;
                   values.displayName = "Сайт";
                   return values;
                 }()},
        FileCase{"AFlagThatIsNeither",
                 [](const fs::path& file) { Write(file, "[results]\nopen = maybe\n"); },
                 SettingsFileReading::Outcome::Malformed, "строка 2: open: ожидается true или false",
                 {}},
        FileCase{"APlaceWithoutAllItsNumbers",
                 [](const fs::path& file) {
                   Write(file, "[window]\nx = 1\ny = 2\nwidth = 0\nheight = 10\n");
                 },
                 SettingsFileReading::Outcome::Malformed,
                 "строка 4: width: ожидается целое число больше нуля", {}},
        FileCase{"ANameMissing", [](const fs::path& file) { Write(file, "[site]\n= x\n"); },
                 SettingsFileReading::Outcome::Malformed, "строка 2: нет имени", {}},
        FileCase{"AFolderInItsPlace", [](const fs::path& file) { fs::create_directory(file); },
                 SettingsFileReading::Outcome::Unreadable,
                 "это не обычный файл; действуют значения по умолчанию", {}},
        FileCase{"TooLarge",
                 [](const fs::path& file) { Write(file, std::string((1u << 20) + 1, ';')); },
                 SettingsFileReading::Outcome::Unreadable, "больше 1 МБ", {}},
        FileCase{"ALoopOfLinks",
                 [](const fs::path& file) { fs::create_symlink(file.filename(), file); },
                 SettingsFileReading::Outcome::Unreadable, "Не удалось прочитать", {}}),
    [](const auto& testCase) { return std::string(testCase.param.name); });

// A file on a path through a regular file cannot even be looked for: that is said too.
TEST(SettingsFileRead, APathThroughAFileIsUnreadable) {
  TempFolder folder;
  Write(folder.path() / "plain", "x");
  // The folder part of this path is a regular file, so the system answers with another error than
  // for a missing file, and the outcome must not be Missing.
  const SettingsFileReading reading = ReadSettingsFile(folder.path() / "plain" / "settings.ini");
  EXPECT_EQ(reading.outcome, SettingsFileReading::Outcome::Unreadable);
  // This is the system's own English text for the error, so the check depends on the language of
  // its messages.
  EXPECT_NE(reading.problem.find("Not a directory"), std::string::npos) << reading.problem;
}

// The updater changes the lines of what changed, adds what is new after the last setting
// of its section (or in a new section at the end), drops what is gone, and keeps every
// other line as it was.
TEST(SettingsFileUpdate, ChangesOnlyTheLinesOfWhatChanged) {
  TempFolder folder;
  const fs::path file = folder.path() / "settings.ini";
  Write(file,
        "; kept\r\n[site]\r\nbase_url = https://old.example\r\nkey = mine.pem\r\n"
        "wrong line\r\n\r\n[later]\r\nanything = goes\r\n");
  ::chmod(file.c_str(), 0640);
  // The callback gets the values as read from the file and edits them. The result is empty on
  // success and a message on failure.
  ASSERT_EQ(UpdateSettingsFile(file,
                               [](SettingsValues& values) {
                                 values.baseUrl = "https://new.example";
                                 values.key.reset();
                                 values.displayName = "Новый";
                                 values.window = WindowPlace{1, 2, 300, 200, false};
                               }),
            std::nullopt);
  // The key's line goes and the new name takes the place after base_url, now the last setting of
  // [site], ahead of the wrong line. The new [window] section comes after an empty line, and the
  // added lines end in CRLF like the rest.
  EXPECT_EQ(ReadBytes(file),
            "; kept\r\n[site]\r\nbase_url = https://new.example\r\ndisplay_name = Новый\r\n"
            "wrong line\r\n\r\n[later]\r\nanything = goes\r\n\r\n[window]\r\nx = 1\r\n"
            "y = 2\r\nwidth = 300\r\nheight = 200\r\nmaximized = false\r\n");
  struct stat info {};
  ASSERT_EQ(::stat(file.c_str(), &info), 0);
  // The mask drops the bits for the file's type. 0640 differs from the usual 0644 of a new file,
  // so a replacement that lost the old permissions would show.
  EXPECT_EQ(info.st_mode & 0777, 0640u);  // its permissions stay
  // The wrong line is still in the file, so the values are checked here and not the outcome.
  const SettingsFileReading reading = ReadSettingsFile(file);
  EXPECT_EQ(reading.values.displayName, "Новый");
  EXPECT_EQ(reading.values.window, (WindowPlace{1, 2, 300, 200, false}));
}

TEST(SettingsFileUpdate, MakesANewFileWritesNothingUnchangedAndFollowsALink) {
  TempFolder folder;
  const fs::path real = folder.path() / "real.ini";
  const fs::path file = folder.path() / "settings.ini";
  ASSERT_EQ(UpdateSettingsFile(file, [](SettingsValues&) {}), std::nullopt);
  EXPECT_FALSE(fs::exists(file));  // nothing to write, no file made
  Write(real, "[site]\nbase_url = https://a.example\n");
  // The link holds a bare name, which is resolved from the folder the link is in.
  fs::create_symlink(real.filename(), file);
  ASSERT_EQ(UpdateSettingsFile(file, [](SettingsValues& values) { values.openResults = false; }),
            std::nullopt);
  // Renaming a new file over the link's own path would leave a regular file here and real.ini
  // unchanged.
  EXPECT_TRUE(fs::is_symlink(file));
  // This file ends its lines with LF, so the added section does too.
  EXPECT_EQ(ReadBytes(real), "[site]\nbase_url = https://a.example\n\n[results]\nopen = false\n");
  // No entry with a leading dot, such as a temporary file of the update, may stay beside the
  // settings.
  for (const auto& entry : fs::directory_iterator(folder.path()))
    EXPECT_FALSE(entry.path().filename().string().starts_with(".")) << entry.path();
}

// What cannot be read is not overwritten, and a value of two lines is not written at all.
TEST(SettingsFileUpdate, RefusesWhatItCannotWriteWhole) {
  TempFolder folder;
  fs::create_directory(folder.path() / "settings.ini");
  // A folder in the file's place cannot be read, so the change must come back as a message.
  const auto failure = UpdateSettingsFile(folder.path() / "settings.ini",
                                          [](SettingsValues& values) { values.key = "k.pem"; });
  ASSERT_TRUE(failure);
  EXPECT_NE(failure->find("Не удалось записать настройки в «"), std::string::npos) << *failure;
  const fs::path file = folder.path() / "other.ini";
  Write(file, "[site]\n");
  // Written out, the value would spill onto a second line, "b", which is no setting. The update
  // has to fail before the file is touched.
  EXPECT_TRUE(UpdateSettingsFile(file, [](SettingsValues& values) { values.key = "a\nb"; }));
  EXPECT_EQ(ReadBytes(file), "[site]\n");
}

}  // namespace
