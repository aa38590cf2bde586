#include "scraper/log_file.h"

#include <cerrno>
#include <cstdio>
#include <memory>

#include "text/system_error_text.h"

#ifdef _WIN32
#include "text/encoding.h"
#endif

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};

std::string FileText(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) {
    text += line;
    text += "\r\n";
  }
#ifdef _WIN32
  return ConvertFromUtf8(text, "WINDOWS-1251");
#else
  return text;
#endif
}

std::string SystemError(int error) {
  return error != 0 ? SystemErrorText(error) : "ошибка записи";
}

}  // namespace

std::filesystem::path LogFilePath(const std::filesystem::path& directory, std::int32_t tick) {
  return directory / ("log-" + std::to_string(tick) + ".txt");
}

std::optional<std::string> WriteLogFile(const std::filesystem::path& path,
                                        const std::vector<std::string>& lines) {
  const std::string text = FileText(lines);
  errno = 0;
  std::unique_ptr<std::FILE, FileCloser> file(std::fopen(path.string().c_str(), "wb"));
  if (!file) return SystemError(errno);
  errno = 0;
  if (std::fwrite(text.data(), 1, text.size(), file.get()) != text.size()) return SystemError(errno);
  errno = 0;
  if (std::fclose(file.release()) != 0) return SystemError(errno);
  return std::nullopt;
}
