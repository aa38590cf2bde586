// The start-up checks, their message texts and the executable's directory.
#include "app/environment_check.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>
#include <vector>

#include "app/messages.h"

#ifndef PRODUCER_SCRAPER_TLS_LIBRARY_FILE
#error "PRODUCER_SCRAPER_TLS_LIBRARY_FILE must be defined by the build"
#endif

namespace {

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

char AsciiLower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool HasTempFolder(std::string_view directory) {
  constexpr std::string_view kTemp = "temp";
  // The bound leaves room for the name and both separators: "/temp/" has 6 characters, so only
  // start 0 is tried, and a shorter directory skips the loop. Adding on the left avoids an
  // unsigned subtraction that would wrap for short input.
  for (std::size_t start = 0; start + kTemp.size() + 2 <= directory.size(); ++start) {
    // Both neighbours must be separators, so only a whole folder name matches: "/temp1/" fails on
    // the "1", and "/a/Temp" without its trailing separator is not found.
    if (!IsSeparator(directory[start]) || !IsSeparator(directory[start + kTemp.size() + 1]))
      continue;
    bool matches = true;
    for (std::size_t i = 0; i < kTemp.size() && matches; ++i)
      matches = AsciiLower(directory[start + 1 + i]) == kTemp[i];
    if (matches) return true;
  }
  return false;
}

std::string JoinLines(const std::vector<std::string_view>& lines) {
  std::string text;
  for (const auto line : lines) {
    // The break goes in front of a line once there is text, so the result has no CR LF at its end.
    if (!text.empty()) text += "\r\n";
    text += line;
  }
  return text;
}

}  // namespace

std::string_view TlsLibraryFileName() {
  constexpr std::string_view kConfigured = PRODUCER_SCRAPER_TLS_LIBRARY_FILE;
#ifdef _WIN32
  if (kConfigured.empty()) return "libeay32.dll";
#endif
  return kConfigured;
}

EnvironmentProblem CheckEnvironment(std::string_view directory, const FileExistsTest& fileExists,
                                    std::string_view tlsLibraryFile) {
  if (directory.find("Rar$") != std::string_view::npos) return EnvironmentProblem::RunFromArchive;
  if (HasTempFolder(directory)) return EnvironmentProblem::RunFromTempFolder;
  // The name is appended as it is, which is why the directory must carry its trailing separator.
  // An empty name short-circuits, and fileExists is then not called.
  if (!tlsLibraryFile.empty() &&
      !fileExists(std::string(directory).append(tlsLibraryFile)))
    return EnvironmentProblem::TlsLibraryMissing;
  return EnvironmentProblem::None;
}

EnvironmentProblem CheckEnvironment(std::string_view directory, const FileExistsTest& fileExists) {
  return CheckEnvironment(directory, fileExists, TlsLibraryFileName());
}

bool RegularFileExists(const std::string& path) {
  struct stat info {};
  // stat follows links, and every failure of it, a denied path included, counts as no file.
  return ::stat(path.c_str(), &info) == 0 && S_ISREG(info.st_mode);
}

std::string EnvironmentMessageText(EnvironmentProblem problem) {
  using namespace messages;
  switch (problem) {
    case EnvironmentProblem::None:
      return {};
    case EnvironmentProblem::RunFromArchive:
      return JoinLines({kRunFromArchive, kExtractHint});
    case EnvironmentProblem::RunFromTempFolder:
      return JoinLines({kRunFromTempFolder, kRunFromTempFolderLikely, kExtractHint});
    case EnvironmentProblem::TlsLibraryMissing:
      return JoinLines({kTlsLibraryMissing, kTlsLibraryMissingLikely, kExtractHint});
  }
  return {};
}

std::string ExecutableDirectory() {
  std::vector<char> buffer(256);
  for (;;) {
    const ssize_t length = ::readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (length < 0)
      throw std::system_error(errno, std::generic_category(), "readlink /proc/self/exe");
    // readlink neither terminates the text nor reports truncation. A length equal to the buffer
    // size may therefore be a cut path, and the read is repeated with twice the room, 512 bytes
    // after 256.
    if (static_cast<std::size_t>(length) < buffer.size()) {
      const std::string path(buffer.data(), static_cast<std::size_t>(length));
      // Keeps the last slash: for "/opt/app/run" rfind gives 8, and the first 9 characters are
      // "/opt/app/".
      return path.substr(0, path.rfind('/') + 1);
    }
    buffer.resize(buffer.size() * 2);
  }
}
