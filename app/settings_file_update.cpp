// Updating settings.ini in place: its lines as inih reads them, the changed values put
// into them, and the whole file replaced by a new one.
#include <system_error>
#include <vector>

#include "app/settings_file.h"
#include "app/settings_keys.h"
#include "app/small_file.h"
#include "scraper/new_file.h"
#include "text/system_error_text.h"

namespace fs = std::filesystem;

namespace {

std::string Quoted(const fs::path& path) { return "«" + path.string() + "»"; }

std::string_view TrimBlanks(std::string_view text) {
  const std::size_t first = text.find_first_not_of(" \t\r\f\v");
  if (first == std::string_view::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t\r\f\v") - first + 1);
}

// The file's lines as written, and what inih takes each one for: a section's header, a
// name's line (in the section before it), or neither.
struct SettingsLines {
  // A line with neither header nor name (blank, comment, or one inih would reject) keeps only its
  // text, so it is written back but never matched by Set.
  struct Line {
    std::string text;     // without its line end
    std::string section;  // a header: its section; a name's line: the section it is in
    std::string name;     // a name's line: the name
    bool header = false;
  };
  std::vector<Line> lines;
  std::string lineEnd = "\n";

  explicit SettingsLines(std::string_view text) {
    // One "\r\n" anywhere makes the whole file be written with "\r\n", so mixed line ends become
    // uniform.
    if (text.find("\r\n") != std::string_view::npos) lineEnd = "\r\n";
    std::string section;
    for (std::size_t at = 0; at < text.size();) {
      // A last line without a newline ends at the text's size: "a\nb" gives "a" and "b", and "a\n"
      // gives "a" alone, with no empty line after it. Text() ends every line, so "b" gains its
      // newline.
      const std::size_t end = std::min(text.find('\n', at), text.size());
      std::string_view raw = text.substr(at, end - at);
      if (raw.ends_with('\r')) raw.remove_suffix(1);
      at = end + 1;
      lines.push_back(Read(raw, lines.empty(), section));
    }
  }

  // `section` is both read and changed: a header sets it for the lines that follow. The byte-order
  // mark and outer blanks are dropped only for recognising the line; its text stays as written.
  static Line Read(std::string_view raw, bool first, std::string& section) {
    Line line{std::string(raw), {}, {}, false};
    std::string_view text = raw;
    if (first && text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
    text = TrimBlanks(text);
    if (text.empty() || text.front() == ';' || text.front() == '#') return line;
    if (text.front() == '[') {
      const std::size_t close = text.find(']');
      if (close == std::string_view::npos) return line;  // inih keeps the section it was in
      section = std::string(text.substr(1, close - 1));
      line.section = section;
      line.header = true;
      return line;
    }
    // The first of the two signs divides the line, so "folder: a=b" has the name "folder".
    const std::size_t separator = text.find_first_of("=:");
    if (separator == std::string_view::npos) return line;
    line.section = section;
    line.name = std::string(TrimBlanks(text.substr(0, separator)));
    return line;
  }

  void Set(std::string_view section, std::string_view name, const std::optional<std::string>& value) {
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (!lines[i].header && lines[i].section == section && lines[i].name == name) found.push_back(i);
    const std::string text = value ? std::string(name) + " = " + *value : std::string();
    if (!value) {
      // Every line of the name goes, as an earlier duplicate would otherwise take effect again.
      // Erasing from the back keeps the remaining indexes right: with 2 and 5 found, erasing 2
      // first would move the other line to 4.
      for (auto i = found.rbegin(); i != found.rend(); ++i)
        lines.erase(lines.begin() + static_cast<std::ptrdiff_t>(*i));
    } else if (!found.empty()) {
      // The last duplicate is the one that counts when the file is read, so changing that one is
      // enough.
      lines[found.back()].text = text;
    } else {
      Insert(section, {text, std::string(section), std::string(name), false});
    }
  }

  // After the last setting of `section` (or its header), else a new section at the end.
  void Insert(std::string_view section, Line line) {
    // Index of the line to insert after. In "[site]", "base_url = ...", "", "[window]" a new
    // [site] name finds 0, then 1, and lands before the blank line. If a section occurs twice, its
    // later part is used.
    std::optional<std::size_t> after;
    for (std::size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].header) {
        if (lines[i].section == section) after = i;
        continue;
      }
      if (after && lines[i].section == section && !lines[i].name.empty()) after = i;
    }
    if (!after) {
      // Sets the new section off with a blank line, unless the file is empty or already ends with
      // one.
      if (!lines.empty() && !TrimBlanks(lines.back().text).empty()) lines.push_back({});
      lines.push_back({"[" + std::string(section) + "]", std::string(section), {}, true});
      after = lines.size() - 1;
    }
    lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(*after + 1), std::move(line));
  }

  std::string Text() const {
    std::string text;
    for (const Line& line : lines) text += line.text + lineEnd;
    return text;
  }
};

// Writes `text` into a new file beside `target` and renames it over `target`.
std::optional<std::string> ReplaceFile(const fs::path& target, const std::string& text,
                                       std::optional<fs::perms> permissions) {
  // The new file lies in the target's folder so that the rename stays within one file system. A
  // name already taken leads to the next number; any other error ends the attempts.
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path part = target.parent_path() /
                          ("." + target.filename().string() + ".new-" + std::to_string(attempt));
    NewFile file(part, NewFile::Access::Usual);
    if (file.error() == EEXIST) continue;  // left by a program that was killed meanwhile
    if (file.error() != 0) return SystemErrorText(file.error());
    std::error_code error;
    // Done before any text is written, so the settings never lie in a file with other permissions
    // than the old one had.
    if (permissions) fs::permissions(part, *permissions, error);
    int failed = error ? 0 : file.Write(text);
    // Closing is checked before the rename, since a write error may show only then; the old file
    // is still in place if it does. Each step runs only when those before it succeeded.
    if (failed == 0 && !error) failed = file.Close();
    if (failed == 0 && !error) fs::rename(part, target, error);
    if (failed == 0 && !error) return std::nullopt;
    file.Remove();
    return failed != 0 ? SystemErrorText(failed) : error.message();
  }
  return SystemErrorText(EEXIST);
}

}  // namespace

std::optional<std::string> UpdateSettingsFile(const fs::path& file,
                                              const std::function<void(SettingsValues&)>& change) {
  const auto failure = [&file](const std::string& why) {
    return "Не удалось записать настройки в " + Quoted(file) + ": " + why;
  };
  std::error_code error;
  const bool link = fs::symlink_status(file, error).type() == fs::file_type::symlink;
  // weakly_canonical accepts a path whose end does not exist, so a link to a missing file leads to
  // that file being created, with the link kept.
  const fs::path target = link ? fs::weakly_canonical(file, error) : file;
  // The error counts only for a link: asking for the status of a file that does not exist yet may
  // set it too, and that is no failure here.
  if (link && error) return failure(error.message());
  const SmallFile read = ReadSmallFile(target, kMostSettingsFileBytes);
  if (const std::optional<std::string> why = WhyNotRead(read)) return failure(*why);

  // A partly wrong file still gives its right values, and its problem text is not needed here.
  // Wrong lines stay in the file unless the change gives their name a new value.
  const SettingsValues before = ParseSettingsText(read.bytes, file).values;
  SettingsValues after = before;
  change(after);
  if (after == before) return std::nullopt;
  SettingsLines lines(read.bytes);
  for (const SettingsKey& key : SettingsKeys()) {
    const std::optional<std::string> value = key.text(after);
    // Compares the written forms, so only names whose text changed are touched: turning
    // openResults from true to false rewrites the "open" line and leaves the others with their own
    // spacing.
    if (value == key.text(before)) continue;
    // A line break would split the value, and its rest would be read as a line of its own.
    // Returning here leaves the file untouched, since so far only the lines in memory were
    // changed.
    if (value && value->find_first_of("\r\n") != std::string::npos)
      return failure("значение " + std::string(key.name) + " не может быть в несколько строк");
    lines.Set(key.section, key.name, value);
  }
  // Left empty for a file that did not exist, which then keeps the permissions NewFile gave it.
  std::optional<fs::perms> permissions;
  if (read.outcome == SmallFile::Outcome::Read) permissions = fs::status(target, error).permissions();
  if (const std::optional<std::string> why = ReplaceFile(target, lines.Text(), permissions))
    return failure(*why);
  return std::nullopt;
}
