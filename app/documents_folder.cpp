/*
 * Finds the documents folder by trying sources in turn: the text of user-dirs.dirs, then the
 * environment, then the home folder. DocumentsFolderIn parses text alone, while DocumentsFolder
 * supplies the file and the fallbacks, so an unread file or one without a usable line leads on to
 * the next source.
 */
#include "app/documents_folder.h"

#include "app/small_file.h"

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kName = "XDG_DOCUMENTS_DIR";

std::optional<fs::path> Absolute(const std::optional<std::string>& value) {
  if (!value || value->empty() || value->front() != '/') return std::nullopt;
  return fs::path(*value);
}

}  // namespace

std::optional<fs::path> DocumentsFolderIn(std::string_view text, const fs::path& home) {
  std::optional<fs::path> found;
  for (std::size_t at = 0; at < text.size();) {
    const std::size_t end = std::min(text.find('\n', at), text.size());
    std::string_view line = text.substr(at, end - at);
    // For a last line without a line feed `end` is text.size(), so this steps past it and ends the
    // loop.
    at = end + 1;
    while (!line.empty() && (line.front() == ' ' || line.front() == '\t')) line.remove_prefix(1);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\t' || line.back() == '\r'))
      line.remove_suffix(1);
    if (!line.starts_with(kName) || line.substr(kName.size()).rfind("=\"", 0) != 0 ||
        !line.ends_with('"'))
      continue;
    std::string_view value = line.substr(kName.size() + 2);
    value.remove_suffix(1);
    if (value == "$HOME" || value.starts_with("$HOME/")) {
      // The slash of "$HOME/" goes too, because `home` / "/Docs" would be just "/Docs"; the
      // minimum covers the bare "$HOME" of five characters.
      value.remove_prefix(std::min<std::size_t>(value.size(), 6));
      found = (home / value).lexically_normal();
    } else if (value.starts_with('/')) {
      found = fs::path(value).lexically_normal();
    }
  }
  // Each usable line has overwritten the one before, so the last one wins.
  return found;
}

fs::path DocumentsFolder(const EnvironmentLookup& environment, const fs::path& home) {
  fs::path configBase = home / ".config";
  if (const auto named = Absolute(environment("XDG_CONFIG_HOME"))) configBase = *named;
  const SmallFile file = ReadSmallFile(configBase / "user-dirs.dirs", 1u << 20);
  if (file.outcome == SmallFile::Outcome::Read)
    if (auto folder = DocumentsFolderIn(file.bytes, home)) return *folder;
  if (auto folder = Absolute(environment(std::string(kName)))) return *folder;
  return home;
}
