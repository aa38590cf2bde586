/*
 * Joins the log's lines into one block of bytes, creates the file, writes the block and closes it,
 * stopping at the first error value that is not 0. A failure to create leaves nothing to undo; a
 * later one goes through IncompleteFile, which removes the part and puts both outcomes into the
 * returned text.
 */
#include "scraper/log_file.h"

#include "scraper/new_file.h"
#include "text/system_error_text.h"

#ifdef _WIN32
#include "text/encoding.h"
#endif

namespace {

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

// The reason a started file could not be completed, and what became of its part.
std::string IncompleteFile(int error, NewFile& file) {
  const int removal = file.Remove();
  if (removal == 0) return SystemError(error) + "; неполный файл удалён";
  return SystemError(error) + "; неполный файл не удалось удалить: " + SystemError(removal);
}

}  // namespace

std::filesystem::path LogFilePath(const std::filesystem::path& directory, std::int32_t tick) {
  return directory / ("log-" + std::to_string(tick) + ".txt");
}

std::optional<std::string> WriteLogFile(const std::filesystem::path& path,
                                        const std::vector<std::string>& lines) {
  const std::string text = FileText(lines);
  NewFile file(path, NewFile::Access::Readable);
  if (file.error() != 0) return SystemError(file.error());
  if (const int error = file.Write(text); error != 0) return IncompleteFile(error, file);
  // Close is checked like Write because the system may report a failed write only here; left to
  // the destructor, that result would be lost.
  if (const int error = file.Close(); error != 0) return IncompleteFile(error, file);
  return std::nullopt;
}
