// Reading settings.ini with inih.
#include "app/settings_file.h"

#include <ini.h>

#include <cstring>
#include <mutex>

#include "app/settings_keys.h"
#include "app/small_file.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

// inih's switches, the same for every reading: values run to the line's end (paths may
// hold ";"), no continuation lines, lines of any length.
void SetUpInih() {
  // The switches are global variables of inih, shared by every thread that parses. Setting them
  // once, before the first parse, means later calls only read them.
  static std::once_flag done;
  std::call_once(done, [] {
    ini_allow_multiline = false;
    ini_allow_inline_comments = false;
    ini_use_stack = false;
    ini_allow_realloc = true;
  });
}

// What the reader and the handler share: the text read line by line (inih reads lines as
// fgets does), the number of the line being read, and the first wrong value seen.
struct Reading {
  std::string_view text;
  std::size_t at = 0;
  int line = 0;
  bool atLineStart = true;
  SettingsReadState state;
  int problemLine = 0;
  std::string problem;
};

// Like fgets, gives at most size - 1 bytes, the newline included, and ends them with a null. A
// long line comes in pieces but is counted once: "name = value\n" with size 8 arrives as "name = "
// and then "value\n", and only the first piece raises the line number.
char* ReadLine(char* into, int size, void* stream) {
  auto& reading = *static_cast<Reading*>(stream);
  if (reading.at >= reading.text.size() || size < 2) return nullptr;
  const std::string_view rest = reading.text.substr(reading.at);
  const std::size_t newline = rest.find('\n');
  const std::size_t line = newline == std::string_view::npos ? rest.size() : newline + 1;
  const std::size_t count = std::min(line, static_cast<std::size_t>(size - 1));
  std::memcpy(into, rest.data(), count);
  into[count] = '\0';
  if (reading.atLineStart) ++reading.line;
  reading.atLineStart = into[count - 1] == '\n';
  reading.at += count;
  return into;
}

const SettingsKey* FindKey(std::string_view section, std::string_view name) {
  for (const SettingsKey& key : SettingsKeys())
    if (key.section == section && key.name == name) return &key;
  return nullptr;
}

// inih takes 1 as success and 0 as an error on this line, and it reads on after an error. An
// unknown name or an empty value returns 1 and changes nothing, so an earlier value of the same
// name stands.
int TakeValue(void* user, const char* section, const char* name, const char* value) {
  auto& reading = *static_cast<Reading*>(user);
  std::string problem;
  if (*name == '\0') {
    problem = "нет имени перед «=»; строка пропущена";
  } else if (const SettingsKey* key = FindKey(section, name); key != nullptr && *value != '\0') {
    if (std::optional<std::string> wrong = key->take(reading.state, value))
      problem = std::string(name) + ": " + *wrong + "; действует значение по умолчанию";
  }
  if (problem.empty()) return 1;
  // Only the first refusal is kept, to match inih, which also reports the first wrong line.
  if (reading.problemLine == 0) {
    reading.problemLine = reading.line;
    reading.problem = std::move(problem);
  }
  return 0;
}

SettingsFileReading Unreadable(const std::filesystem::path& file, const std::string& why) {
  return {SettingsFileReading::Outcome::Unreadable, {},
          "Не удалось прочитать файл настроек " + Quoted(file) + ": " + why +
              "; действуют значения по умолчанию"};
}

}  // namespace

SettingsFileReading ParseSettingsText(std::string_view text, const std::filesystem::path& file) {
  SetUpInih();
  Reading reading;
  // inih works on C strings, so the text ends at its first null byte; lines after that are not
  // read.
  reading.text = text.substr(0, text.find('\0'));
  const int failed = ini_parse_stream(ReadLine, &reading, TakeValue, &reading);
  reading.state.Finish();
  if (failed == 0) return {SettingsFileReading::Outcome::Read, reading.state.values, {}};
  if (failed < 0) throw std::bad_alloc();  // inih could not get memory for a line
  // The first wrong line may be one inih itself could not read, of which TakeValue knows nothing.
  // With a line lacking "=" at 3 and a wrong value at 7, inih reports 3 while problemLine is 7, so
  // the general syntax message is used.
  const std::string what = failed == reading.problemLine
                               ? reading.problem
                               : "ожидается «[раздел]» или «имя = значение»; строка пропущена";
  return {SettingsFileReading::Outcome::Malformed, reading.state.values,
          "Файл настроек " + Quoted(file) + ", строка " + std::to_string(failed) + ": " + what};
}

SettingsFileReading ReadSettingsFile(const std::filesystem::path& file) {
  const SmallFile read = ReadSmallFile(file, kMostSettingsFileBytes);
  if (const std::optional<std::string> why = WhyNotRead(read)) return Unreadable(file, *why);
  // The default result stands for a missing file: outcome Missing, no values and no problem.
  if (read.outcome == SmallFile::Outcome::Missing) return {};
  return ParseSettingsText(read.bytes, file);
}
