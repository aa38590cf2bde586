// The start-up checks, their messages and the executable's directory.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <set>
#include <string>

#include "app/environment_check.h"
#include "tests/support/temp_folder.h"

namespace {

using P = EnvironmentProblem;

// The directory ends with its separator, since the file name is appended to it as it stands.
// tlsFilePresent is what the fake file test answers for that one path.
struct DirectoryCase {
  const char* name;
  const char* directory;
  bool tlsFilePresent;
  EnvironmentProblem expected;
};
void PrintTo(const DirectoryCase& c, std::ostream* out) { *out << c.name; }

class CheckEnvironmentOn : public ::testing::TestWithParam<DirectoryCase> {};

// The file test is a fake that notes each path it is asked for, so the order of the checks can be
// seen without touching the disk. RarBeforeTemp breaks all three rules at once: it must give
// RunFromArchive with no path noted.
TEST_P(CheckEnvironmentOn, ReportsTheFirstFailingCheck) {
  const auto& c = GetParam();
  // A set, so asking twice for the same path still counts as one.
  std::set<std::string> asked;
  const FileExistsTest fileExists = [&](const std::string& path) {
    asked.insert(path);
    return c.tlsFilePresent && path == std::string(c.directory) + "libeay32.dll";
  };
  EXPECT_EQ(CheckEnvironment(c.directory, fileExists, "libeay32.dll"), c.expected);
  // Check 3 asks for exactly the one file, and only when checks 1 and 2 have passed.
  const bool reachedCheck3 = c.expected == P::None || c.expected == P::TlsLibraryMissing;
  // None and TlsLibraryMissing are the two results that can come only after the file was looked
  // for; the other two must leave the set empty.
  EXPECT_EQ(asked.size(), reachedCheck3 ? 1u : 0u);
}

// The near misses fix the edges of each rule: "Temporary", "MyTemp" and "Temp1" contain the word
// but are not the whole folder name, and "Temp/" has no separator in front. The rows for an
// archive or temporary folder mostly have the file present, so the path alone must cause the
// result.
INSTANTIATE_TEST_SUITE_P(
    Table, CheckEnvironmentOn,
    ::testing::Values(
        DirectoryCase{"Plain", "/opt/user/app/", true, P::None},
        DirectoryCase{"WindowsPlain", "C:\\Programs\\app\\", true, P::None},
        // Check 1: "Rar$" anywhere, letter case as written.
        DirectoryCase{"RarAnywhere", "/opt/user/Rar$EXa12.345/app/", true, P::RunFromArchive},
        DirectoryCase{"RarBeforeTemp", "C:\\Users\\u\\AppData\\Local\\Temp\\Rar$DIa0.1\\", false, P::RunFromArchive},
        DirectoryCase{"RarLowerCase", "/opt/rar$x/", true, P::None},
        DirectoryCase{"RarUpperCase", "/opt/RAR$x/", true, P::None},
        // Check 2: a folder named Temp in any letter case, between "/" or "\".
        DirectoryCase{"Temp", "/opt/user/Temp/app/", true, P::RunFromTempFolder},
        DirectoryCase{"TempUpper", "/opt/user/TEMP/", true, P::RunFromTempFolder},
        DirectoryCase{"TempFirst", "/temp/app/", true, P::RunFromTempFolder},
        DirectoryCase{"TempLowerMixedSeparators", "/opt/tEmP\\app/", true, P::RunFromTempFolder},
        DirectoryCase{"WindowsTempLast", "C:\\Users\\u\\AppData\\Local\\Temp\\", true, P::RunFromTempFolder},
        DirectoryCase{"Temporary", "/opt/Temporary/", true, P::None},
        DirectoryCase{"MyTemp", "/opt/MyTemp/", true, P::None},
        DirectoryCase{"Temp1", "/opt/Temp1/", true, P::None},
        DirectoryCase{"Tmp", "/tmp/app/", true, P::None},
        DirectoryCase{"TempWithoutLeadingSeparator", "Temp/", true, P::None},
        // Check 2 comes before check 3.
        DirectoryCase{"TempBeforeTlsMissing", "/opt/Temp/", false, P::RunFromTempFolder},
        // Check 3.
        DirectoryCase{"TlsMissing", "/opt/user/app/", false, P::TlsLibraryMissing}),
    [](const auto& test) { return std::string(test.param.name); });

// The file test says no to everything, so None can only mean that an empty name skips the check.
TEST(CheckEnvironment, WithoutATlsLibraryFileCheck3Passes) {
  const FileExistsTest nothingExists = [](const std::string&) { return false; };
  EXPECT_EQ(CheckEnvironment("/opt/user/app/", nothingExists, ""), P::None);
  // The build's own setting decides for the short form.
  const std::string configured = PRODUCER_SCRAPER_TLS_LIBRARY_FILE;
  EXPECT_EQ(TlsLibraryFileName(), configured);
  // The form with two arguments takes the name from the build, so the expected result depends on
  // how this test was configured.
  EXPECT_EQ(CheckEnvironment("/opt/user/app/", nothingExists),
            configured.empty() ? P::None : P::TlsLibraryMissing);
}

// Uses the real file test on real folders. A folder with the library's name must not pass, while a
// file with any content does: only its kind is looked at, not what is in it.
TEST(CheckEnvironment, OnlyARegularFileCountsAsTheTlsLibrary) {
  TempFolder withFolder, withFile;
  std::filesystem::create_directory(withFolder.path() / "libeay32.dll");
  std::ofstream(withFile.path() / "libeay32.dll") << "anything";
  // Adds the separator that CheckEnvironment expects at the end of its directory.
  const auto directory = [](const TempFolder& f) { return f.path().string() + "/"; };
  EXPECT_EQ(CheckEnvironment(directory(withFolder), RegularFileExists, "libeay32.dll"),
            P::TlsLibraryMissing);
  EXPECT_EQ(CheckEnvironment(directory(withFile), RegularFileExists, "libeay32.dll"), P::None);
}

// The full texts are compared, so the line breaks count too: CR LF stands between lines and none
// follows the hint. No problem gives an empty text, without even the hint.
TEST(EnvironmentMessage, LinesJoinedByCrLfEndingWithTheHint) {
  const std::string hint =
      "Для корректной работы программы извлеките файлы программы из архива в отдельную папку. "
      "Это можно сделать, кликнув правой кнопкой мыши на архиве и выбрав пункт меню "
      "\"Извлечь все\"";
  EXPECT_EQ(EnvironmentMessageText(P::RunFromArchive),
            "Вы запустили программу изнутри архива!\r\n" + hint);
  EXPECT_EQ(EnvironmentMessageText(P::RunFromTempFolder),
            "Программа запущена из временной папки!\r\n"
            "Скорее всего, Вы запустили программу изнутри архива.\r\n" + hint);
  EXPECT_EQ(EnvironmentMessageText(P::TlsLibraryMissing),
            "Программа не обнаружила необходимые для работы файлы!\r\n"
            "Вероятно, Вы запустили программу изнутри архива!\r\n" + hint);
  EXPECT_EQ(EnvironmentMessageText(P::None), "");
}

// On Linux /proc/self/exe is a link to the running program, which gives the expected folder
// independently of the working directory.
TEST(ExecutableDirectory, IsTheFolderOfThisProgramWithItsSeparator) {
  const std::string directory = ExecutableDirectory();
  ASSERT_FALSE(directory.empty());
  EXPECT_EQ(directory.back(), '/');
  const auto self = std::filesystem::read_symlink("/proc/self/exe");
  EXPECT_EQ(directory, self.parent_path().string() + "/");
  // Joined without a separator of its own, which finds the program only if the directory already
  // ends with one.
  EXPECT_TRUE(RegularFileExists(directory + self.filename().string()));
}

}  // namespace
