// categories.txt: encodings, line rules, the two kinds of line, reading the file, and the
// example files the package installs.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cerrno>
#include <fstream>
#include <ostream>
#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "app/category_file.h"
#include "app/settings_file.h"
#include "fetch/redirect_location.h"
#include "tests/support/temp_folder.h"

namespace {

using Entries = std::vector<std::pair<std::string, std::string>>;

// Pairs of strings compare with == and are printed by GoogleTest, so a failed check shows the
// labels and URLs of both lists.
Entries AsPairs(const std::vector<CategoryEntry>& entries) {
  Entries pairs;
  for (const auto& e : entries) pairs.emplace_back(e.label, e.listingUrl);
  return pairs;
}

// Shifts and masks take each unit apart, so the bytes do not depend on the host's own order:
// U+0413 becomes 13 04 little-endian and 04 13 big-endian. Units are not checked, which lets a
// case write half a surrogate pair.
std::string Utf16(std::u16string_view text, bool bigEndian) {
  std::string bytes;
  for (const char16_t unit : text) {
    const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
    bytes += bigEndian ? high : low;
    bytes += bigEndian ? low : high;
  }
  return bytes;
}
// The two marks are U+FEFF in each byte order. The parser has to tell the order from them, since
// the text's bytes alone do not say it.
std::string Utf16Le(std::u16string_view text) { return "\xFF\xFE" + Utf16(text, false); }
std::string Utf16Be(std::u16string_view text) { return "\xFE\xFF" + Utf16(text, true); }

const std::string kBom = "\xEF\xBB\xBF";
const std::string kReplacement = "\xEF\xBF\xBD";  // U+FFFD

// The name becomes part of the test's name, so it must be unique in the table and made of letters
// and digits. The bytes are a std::string because some cases hold NULs; those need the s suffix,
// as a plain literal would be cut at the first NUL.
struct FileCase {
  const char* name;
  std::string bytes;
  Entries expected;
};
// GoogleTest finds this by argument type and prints the case's name; without it a failure would
// dump the struct's raw bytes.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class CategoryFileBytes : public ::testing::TestWithParam<FileCase> {};

TEST_P(CategoryFileBytes, GiveTheseEntries) {
  EXPECT_EQ(AsPairs(ParseCategoryFile(GetParam().bytes)), GetParam().expected);
}

using namespace std::string_literals;

// In InvalidUtf8ReadAsWindows1251 the letter Я is D0 AF in UTF-8. The stray FF turns the whole
// file to Windows-1251, where D0 is U+0420, AF is U+0407 and FF is я, so the first label comes out
// as two letters. With a UTF-8 mark the encoding is settled, and only the bad byte is replaced. In
// the UTF-16 cases U+0D0A is stored big-endian as 0D 0A, which would split the line if line ends
// were sought before decoding.
INSTANTIATE_TEST_SUITE_P(
    Table, CategoryFileBytes,
    ::testing::Values(
        // Encodings.
        FileCase{"Empty", "", {}},
        FileCase{"Utf8MarkOnly", kBom, {}},
        FileCase{"Utf16LeMarkOnly", "\xFF\xFE", {}},
        FileCase{"Utf16BeMarkOnly", "\xFE\xFF", {}},
        FileCase{"Utf8MarkIsNoText", kBom + "Рубрика=https://h/r\r\n", {{"Рубрика", "https://h/r"}}},
        FileCase{"Utf8WithoutMark", "Рубрика=https://h/r", {{"Рубрика", "https://h/r"}}},
        FileCase{"Windows1251WithoutMark", "\xD0\xF3\xE1\xF0\xE8\xEA\xE0=u", {{"Рубрика", "u"}}},
        // One byte that is not UTF-8 makes the whole file Windows-1251.
        FileCase{"InvalidUtf8ReadAsWindows1251", "Я\r\n\xFF", {{"\xD0\xA0\xD0\x87", "0"}, {"я", "0"}}},
        FileCase{"InvalidUtf8AfterMarkReplaced", kBom + "a\xFF=b", {{"a" + kReplacement, "b"}}},
        FileCase{"Utf16Le", Utf16Le(u"Группа\r\n Рубрика=https://h/?a=1"),
                 {{"Группа", "0"}, {" Рубрика", "https://h/?a=1"}}},
        FileCase{"Utf16Be", Utf16Be(u"Группа\nРубрика=u"), {{"Группа", "0"}, {"Рубрика", "u"}}},
        // Units whose bytes look like NUL or CR LF are characters, not line rules.
        FileCase{"Utf16LeZeroByteInUnit", Utf16Le(u"\u0400=\u0D0A"), {{"\u0400", "\u0D0A"}}},
        FileCase{"Utf16BeCrLfBytesInUnit", Utf16Be(u"\u0D0A=\u0A0D"), {{"\u0D0A", "\u0A0D"}}},
        FileCase{"Utf16OddLengthKeepsText", Utf16Le(u"a=b") + "\x41", {{"a", "b" + kReplacement}}},
        FileCase{"Utf16LoneSurrogateReplaced", Utf16Le(u"a\xD800=b"), {{"a" + kReplacement, "b"}}},
        FileCase{"Utf16NulEndsText", Utf16Le(u"a=b\0c\nd"s), {{"a", "b"}}},
        // Line ends.
        FileCase{"CrLf", "a\r\nb", {{"a", "0"}, {"b", "0"}}},
        FileCase{"LoneLf", "a\nb", {{"a", "0"}, {"b", "0"}}},
        FileCase{"LoneCr", "a\rb", {{"a", "0"}, {"b", "0"}}},
        FileCase{"LfCrIsTwoLineEnds", "a\n\rb", {{"a", "0"}, {"", "0"}, {"b", "0"}}},
        FileCase{"CrCrLf", "a\r\r\nb", {{"a", "0"}, {"", "0"}, {"b", "0"}}},
        FileCase{"FinalLineEndAddsNoLine", "a\r\n", {{"a", "0"}}},
        FileCase{"TwoFinalLineEndsAddOneEmptyHeader", "a\n\n", {{"a", "0"}, {"", "0"}}},
        FileCase{"OnlyALineEnd", "\r\n", {{"", "0"}}},
        FileCase{"BlankLineInTheMiddle", "a\n\nb=u", {{"a", "0"}, {"", "0"}, {"b", "u"}}},
        FileCase{"NulEndsText", "a=b\0c\nd"s, {{"a", "b"}}},
        FileCase{"NulFirst", "\0a=b"s, {}},
        // The "=" rules; nothing is trimmed.
        FileCase{"EqualsLast", "label=", {{"label", ""}}},
        FileCase{"EqualsFirst", "=https://h/", {{"", "https://h/"}}},
        FileCase{"SplitAtFirstEquals", "a=https://h/?x=1&y=2", {{"a", "https://h/?x=1&y=2"}}},
        FileCase{"UrlZero", "a=0", {{"a", "0"}}},
        FileCase{"SpacesKept", "  Рубрика = https://h/  \r\n   ", {{"  Рубрика ", " https://h/  "}, {"   ", "0"}}}),
    [](const auto& test) { return std::string(test.param.name); });

// "0" in place of a URL marks a header. A line "a=0" gives the same value, so the two cannot be
// told apart afterwards.
TEST(CategoryLine, WithoutEqualsIsGroupHeader) {
  const auto entry = ParseCategoryLine("Все рубрики");
  EXPECT_EQ(entry.label, "Все рубрики");
  EXPECT_EQ(entry.listingUrl, "0");
}

// The stream is a temporary, closed at the end of the statement, so the bytes are in the file
// before the caller reads it. Binary mode keeps CR LF as given.
void WriteFile(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream(file, std::ios::binary) << bytes;
}

TEST(CategoryFileReading, ReadsTheFileInTheDirectory) {
  TempFolder folder;
  WriteFile(folder.path() / "categories.txt", kBom + "Группа\r\nРубрика=https://h/r\r\n");
  const auto reading = ReadCategoryFile(folder.path());
  ASSERT_EQ(reading.outcome, CategoryFileReading::Outcome::Loaded);
  EXPECT_EQ(AsPairs(reading.entries), (Entries{{"Группа", "0"}, {"Рубрика", "https://h/r"}}));
}

// Distinguishes an empty file from a missing one: both give no entries, but only the outcome tells
// them apart.
TEST(CategoryFileReading, EmptyFileIsLoadedWithoutEntries) {
  TempFolder folder;
  WriteFile(folder.path() / "categories.txt", "");
  const auto reading = ReadCategoryFile(folder.path());
  EXPECT_EQ(reading.outcome, CategoryFileReading::Outcome::Loaded);
  EXPECT_TRUE(reading.entries.empty());
}

// Anything but a regular file is a missing file, as the start-up checks have it, and says
// what it is instead; a file over 16 MB is not read.
TEST(CategoryFileReading, NoRegularFileIsAMissingFileAndALargeOneIsNotRead) {
  using Outcome = CategoryFileReading::Outcome;
  // plant is a plain function pointer, so its lambdas can capture nothing and derive other paths
  // from the file's parent.
  struct Case {
    const char* name;
    void (*plant)(const std::filesystem::path& file);
    Outcome outcome;
    std::string text;  // errorText up to the file's path, if any
  };
  const std::string notRegular = "Файл с рубриками не является обычным файлом: ";
  const std::string tooLarge = "Файл с рубриками больше 16 МБ: ";
  // Opening a pipe to read normally blocks until a writer comes, so a reader that opened before
  // checking the kind could hang on that case. A link is judged by its target: one to nothing is
  // simply missing, without a text, while one to a folder is named as no regular file.
  const Case cases[] = {
      {"nothing",
       [](const std::filesystem::path& file) {
         WriteFile(file.parent_path() / "Categories.txt", "a=b");  // the name is exact
       },
       Outcome::Missing, ""},
      {"link to nothing",
       [](const std::filesystem::path& file) {
         std::filesystem::create_symlink(file.parent_path() / "gone", file);
       },
       Outcome::Missing, ""},
      {"folder", [](const std::filesystem::path& file) { std::filesystem::create_directory(file); },
       Outcome::Missing, notRegular},
      {"pipe", [](const std::filesystem::path& file) { ASSERT_EQ(::mkfifo(file.c_str(), 0600), 0); },
       Outcome::Missing, notRegular},
      {"link to a folder",
       [](const std::filesystem::path& file) {
         std::filesystem::create_directory(file.parent_path() / "real");
         std::filesystem::create_directory_symlink(file.parent_path() / "real", file);
       },
       Outcome::Missing, notRegular},
      {"over 16 MB",  // sparse: no memory or disk is spent on it
       [](const std::filesystem::path& file) {
         WriteFile(file, "a=b\n");
         // 16u << 20 is 16,777,216 bytes; one more is the smallest size refused.
         std::filesystem::resize_file(file, (16u << 20) + 1);
       },
       Outcome::Unreadable, tooLarge},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new folder for each case, since all of them plant the same file name.
    TempFolder folder;
    const std::filesystem::path file = folder.path() / "categories.txt";
    c.plant(file);
    const auto reading = ReadCategoryFile(folder.path());
    EXPECT_EQ(reading.outcome, c.outcome);
    // The whole text is compared, with the path in double quotes after the prefix; a case without
    // a prefix expects no text at all.
    EXPECT_EQ(reading.errorText, c.text.empty() ? "" : c.text + "\"" + file.string() + "\"");
    EXPECT_TRUE(reading.entries.empty());
  }
}

// The upper side of the limit: the size itself still counts as allowed, one byte more does not.
TEST(CategoryFileReading, AFileOfExactlySixteenMegabytesIsRead) {
  TempFolder folder;
  const std::filesystem::path file = folder.path() / "categories.txt";
  WriteFile(file, "a=b\n");
  std::filesystem::resize_file(file, 16u << 20);  // NULs after the line: the text ends there
  const auto reading = ReadCategoryFile(folder.path());
  ASSERT_EQ(reading.outcome, CategoryFileReading::Outcome::Loaded) << reading.errorText;
  EXPECT_EQ(AsPairs(reading.entries), (Entries{{"a", "b"}}));
}

TEST(CategoryFileReading, ALinkToAFileCountsAsTheFile) {
  TempFolder folder;
  WriteFile(folder.path() / "real.txt", "a=b");
  std::filesystem::create_symlink(folder.path() / "real.txt", folder.path() / "categories.txt");
  const auto reading = ReadCategoryFile(folder.path());
  ASSERT_EQ(reading.outcome, CategoryFileReading::Outcome::Loaded);
  EXPECT_EQ(AsPairs(reading.entries), (Entries{{"a", "b"}}));
}

// Neither error means that the file is absent, so the outcome must be Unreadable and not Missing.
// A regular file stands where the folder should be in the first case, and a link leads back to
// itself in the second.
TEST(CategoryFileReading, UnreadableNamesTheFileAndTheReason) {
  TempFolder folder;
  WriteFile(folder.path() / "plain", "x");
  std::filesystem::create_directory(folder.path() / "loop");
  // A relative target is resolved from the link's own folder, so this link points to itself and
  // following it ends in ELOOP.
  std::filesystem::create_symlink("categories.txt", folder.path() / "loop" / "categories.txt");
  const struct {
    std::filesystem::path directory;
    int reason;
  } cases[] = {{folder.path() / "plain", ENOTDIR}, {folder.path() / "loop", ELOOP}};
  for (const auto& c : cases) {
    const auto reading = ReadCategoryFile(c.directory);
    EXPECT_EQ(reading.outcome, CategoryFileReading::Outcome::Unreadable) << c.directory;
    // Only the path and the system's reason are searched for, which leaves the wording around them
    // free to change.
    EXPECT_NE(reading.errorText.find((c.directory / "categories.txt").string()), std::string::npos)
        << reading.errorText;
    EXPECT_NE(reading.errorText.find(std::system_category().message(c.reason)), std::string::npos)
        << reading.errorText;
    EXPECT_TRUE(reading.entries.empty());
  }
}

// The examples the package installs (README, the man pages): the category file gives its
// two groups and their categories, all on one site; the settings file reads without a fault.
TEST(ExampleFiles, ParseAsTheirDocumentationSays) {
  const std::filesystem::path examples = PRODUCER_SCRAPER_EXAMPLES;
  const CategoryFileReading categories = ReadCategoryFile(examples);
  ASSERT_EQ(categories.outcome, CategoryFileReading::Outcome::Loaded) << categories.errorText;
  // Asserted, not expected: the indexes below reach 4 and would run past a shorter list.
  ASSERT_EQ(categories.entries.size(), 6u);
  // Headers at 0 and 4 leave entries 1 to 3 to the first group and entry 5 to the second.
  EXPECT_EQ(AsPairs({categories.entries[0], categories.entries[4]}),
            (Entries{{"Продукты питания", "0"}, {"Товары для дома", "0"}}));
  // The two leading spaces belong to the label, as nothing is trimmed.
  EXPECT_EQ(categories.entries[1].label, "  Молочная продукция");
  // This URL has "=" signs of its own, so it comes through whole only when the line is split at
  // the first one.
  EXPECT_EQ(categories.entries[3].listingUrl, "https://catalog.example/catalog/med?sort=name&page=1");
  for (const CategoryEntry& entry : categories.entries)
    if (entry.listingUrl != "0") {
      // Headers are passed over because their "0" is no URL and has no origin to compare.
      EXPECT_TRUE(SameOrigin(entry.listingUrl, "https://catalog.example")) << entry.listingUrl;
    }

  const SettingsFileReading settings = ReadSettingsFile(examples / "settings.ini");
  EXPECT_EQ(settings.outcome, SettingsFileReading::Outcome::Read) << settings.problem;
  EXPECT_EQ(settings.values.baseUrl, "https://catalog.example");
  EXPECT_EQ(settings.values.openResults, true);
}

}  // namespace
