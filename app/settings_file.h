// The settings file settings.ini, in the program's config folder (installed) or beside the
// program (portable): read with inih by both front ends, and updated in place by the
// window (its settings dialog, its place when it closes).
//
//   [site]
//   base_url = https://catalog.example    the catalog site: https, a host and its port
//   display_name = Каталог производителей  completes the window's caption
//   ca_file = /path/to/extra-ca.pem        an extra trusted CA (PEM)
//   certificate = 01cert.pem               the client certificate
//   key = 01key.pem                        its private key
//   [results]
//   folder = /path/to/folder               where the window puts its workbooks
//   open = true                            whether it opens them (true or false)
//   [network]
//   reuse_connections = false              whether a run keeps its connection to the site
//                                          between pages (true or false)
//   [window]
//   x = 120, y = 80, width = 874, height = 488, maximized = false   (one a line)
//
// Syntax, inih's: "[section]" lines, "name = value" (or "name: value") lines, comments on
// lines of their own beginning with ";" or "#", blank lines; blanks around names and
// values are dropped, a UTF-8 byte-order mark is allowed. A value runs to the end of its
// line: no comment after it, no continuation line. An empty value counts as not given. A
// name given twice counts with its last line. Unknown sections and names are left alone,
// for a later version may write them. There is no name for the key's pass phrase: it is
// never read from the file nor written to it.
//
// Values are kept as written (what a relative path means is settings.h's); the window's
// place counts only with all four numbers.
//
// Threads: any; every call touches the one file only. Errors: nothing is thrown beyond
// std::bad_alloc; what is wrong comes back as a Russian sentence that names the file (and
// the line). A file that is partly wrong still gives the values of its right lines.
#pragma once

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

inline constexpr std::string_view kSettingsFileName = "settings.ini";
// A larger file is refused unread: a settings file is a few hundred bytes.
inline constexpr std::size_t kMostSettingsFileBytes = 1u << 20;

struct WindowPlace {
  int x = 0;
  int y = 0;
  int width = 0;   // above 0
  int height = 0;  // above 0
  bool maximized = false;
  bool operator==(const WindowPlace&) const = default;
};

struct SettingsValues {
  std::optional<std::string> baseUrl;  // checked: a site address (fetch/site_address.h)
  std::optional<std::string> displayName;
  std::optional<std::string> caFile;
  std::optional<std::string> certificate;
  std::optional<std::string> key;
  std::optional<std::string> resultsFolder;
  std::optional<bool> openResults;
  std::optional<bool> reuseConnections;
  std::optional<WindowPlace> window;
  bool operator==(const SettingsValues&) const = default;
};

struct SettingsFileReading {
  enum class Outcome {
    Missing,     // no file: nothing given
    Read,        // every line was right
    Malformed,   // a line was not: `problem` names the first; the right lines count
    Unreadable,  // the file is there but was not read: `problem` says why; nothing given
  };
  Outcome outcome = Outcome::Missing;
  SettingsValues values;
  std::string problem;
};

// `text` as the content of `file` (which only names it in the problem).
SettingsFileReading ParseSettingsText(std::string_view text, const std::filesystem::path& file);

SettingsFileReading ReadSettingsFile(const std::filesystem::path& file);

// Reads the file as it is now, lets `change` change its values, and writes what changed:
// a changed value replaces the last line of its name in its section, a new one goes after
// the last setting of its section (a section that is missing is added at the end), one that
// is gone loses its lines; every other line stays as it was, comments and wrong lines
// included. The file is replaced whole by a new one renamed over it, with the old file's
// permissions (a new file gets the user's usual ones): it is never left half written. A
// symbolic link at its name is followed, and the file it names is replaced. Nothing is
// written when nothing changed, or when the file cannot be read. Nothing, or why it was
// not written.
std::optional<std::string> UpdateSettingsFile(const std::filesystem::path& file,
                                              const std::function<void(SettingsValues&)>& change);
