#include "scraper/results_file.h"

#include <ctime>
#include <stdexcept>
#include <system_error>
#include <utility>

#include "text/system_error_text.h"

namespace {

std::string Quoted(const std::filesystem::path& path) { return "«" + path.string() + "»"; }

}  // namespace

std::string ResultsFileName(std::chrono::system_clock::time_point moment,
                            std::string_view extension) {
  const std::time_t seconds = std::chrono::system_clock::to_time_t(moment);
  std::tm local{};
  localtime_r(&seconds, &local);
  char stamp[32] = {};
  std::strftime(stamp, sizeof stamp, "%Y-%m-%d %H-%M-%S", &local);
  return std::string(kResultsFilePrefix) + stamp + std::string(extension);
}

ResultsFile::ResultsFile() = default;

ResultsFile::~ResultsFile() = default;

void ResultsFile::Create(std::filesystem::path tempFolder, const std::string& name) {
  if (tempFolder.empty()) {
    std::error_code error;
    tempFolder = std::filesystem::temp_directory_path(error);
    if (error)
      throw std::runtime_error("Не удалось найти временную папку для файла с результатами: " +
                               error.message());
  }
  if (const int error = folderLock_.Create(tempFolder); error != 0)
    throw std::runtime_error("Не удалось создать папку для файла с результатами в " +
                             Quoted(tempFolder) + ": " + SystemErrorText(error));
  // Set before the file is tried: if that fails, Remove() finds folder_ filled and path_ empty and
  // takes away the folder alone.
  folder_ = folderLock_.path();
  const std::filesystem::path file = folder_ / (name + std::string(kUnfinishedSuffix));
  auto created = std::make_unique<NewFile>(file, NewFile::Access::OwnerOnly);
  if (created->error() != 0)
    throw std::runtime_error("Не удалось создать файл с результатами " + Quoted(file) + ": " +
                             SystemErrorText(created->error()));
  part_ = std::move(created);
  path_ = file;
  finalPath_ = folder_ / name;
}

int ResultsFile::ClosePart() { return part_ ? part_->Close() : 0; }

std::optional<std::string> ResultsFile::Complete() {
  if (const int closed = ClosePart(); closed != 0) return SystemErrorText(closed);
  std::error_code renamed;
  std::filesystem::rename(path_, finalPath_, renamed);
  if (renamed) return renamed.message();
  path_ = finalPath_;
  part_.reset();
  // Unlocked only after the rename: a part file in an unlocked folder counts as abandoned, and
  // another instance could remove it.
  folderLock_.Release();
  return std::nullopt;
}

void RemoveEmptiedFolderOf(const std::filesystem::path& handedOver) {
  std::error_code notEmpty;
  std::filesystem::remove(handedOver.parent_path(), notEmpty);
}

void ResultsFile::Remove(const std::function<void(const std::string&)>& log) {
  part_.reset();
  // The file goes before its folder, because remove() deletes a folder only when it is empty.
  for (std::filesystem::path* path : {&path_, &folder_}) {
    if (path->empty()) continue;
    std::error_code error;
    std::filesystem::remove(*path, error);
    if (error && log) log("Не удалось удалить " + Quoted(*path) + ": " + error.message());
    // Cleared after a failure too, so a second call does not try or log it again.
    path->clear();
  }
  folderLock_.Release();
}
