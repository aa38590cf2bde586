// Writes 100,000 producer records of realistic Russian texts into the .xlsx results
// workbook and prints the time taken and the peak memory, next to the peak memory of a
// workbook opened and finished empty. Each case runs in its own child process, so each
// peak is that case's own. Usage: bench_workbook [record count]
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "scraper/xlsx_results_workbook.h"

namespace {

std::string Repeated(const std::string& piece, int times) {
  std::string text;
  for (int i = 0; i < times; ++i) text += piece;
  return text;
}

ProducerRecord RecordNumber(int number) {
  const std::string n = std::to_string(number);
  return {"Продукты питания",
          "Молочная продукция",
          "Сыры и творог",
          "Московская область",
          "Сергиев Посад",
          "ООО &quot;Агрофирма «Заря-" + n + "»&quot;",
          Repeated("Производим натуральные сыры, творог и сливочное масло из фермерского молока. ",
                   4) + n,
          "Общество с ограниченной ответственностью «Заря-" + n + "»",
          "00" + std::to_string(5000000000 + number),
          "141300, Московская обл., г. Сергиев Посад, ул. Заводская, д. " + n,
          "+7 (496) 000-" + n,
          "0079" + n,
          "zarya" + n + "@example.ru",
          "https://zarya" + n + ".example.ru",
          "https://127.0.0.1:48443/producers/zarya-" + n};
}

// Opens a workbook, writes `records` rows, completes the file and removes it again.
// Returns the seconds taken, or a negative number on failure.
double WriteWorkbook(int records) {
  XlsxResultsWorkbook workbook(
      [](const std::string& line) { std::fprintf(stderr, "%s\n", line.c_str()); });
  const auto start = std::chrono::steady_clock::now();
  try {
    workbook.Open();
    for (int i = 0; i < records; ++i) workbook.WriteRow(RecordNumber(i));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s\n", error.what());
    workbook.Finish(false);
    return -1;
  }
  const auto written = std::chrono::steady_clock::now();
  const std::filesystem::path file = workbook.Finish(true);
  const double rowSeconds = std::chrono::duration<double>(written - start).count();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (file.empty()) return -1;
  std::error_code ignored;
  const auto size = std::filesystem::file_size(file, ignored);
  std::printf("  %d records: %.3f s (rows %.3f s, completing the file %.3f s), file %.1f MB\n",
              records, seconds, rowSeconds, seconds - rowSeconds,
              static_cast<double>(size) / 1e6);
  std::filesystem::remove(file, ignored);
  std::filesystem::remove(file.parent_path(), ignored);
  return seconds;
}

// Runs WriteWorkbook in a child process and returns the child's peak resident set in KiB.
long PeakKibInChild(int records) {
  std::fflush(stdout);
  const pid_t child = fork();
  if (child == 0) {
    const bool written = WriteWorkbook(records) >= 0;
    std::fflush(stdout);
    _exit(written ? 0 : 1);
  }
  int status = 0;
  rusage usage{};
  if (child < 0 || wait4(child, &status, 0, &usage) != child || !WIFEXITED(status) ||
      WEXITSTATUS(status) != 0)
    return -1;
  return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv) {
  const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
  std::printf("results workbook, constant-memory .xlsx\n");
  const long emptyKib = PeakKibInChild(0);
  const long fullKib = PeakKibInChild(records);
  if (emptyKib < 0 || fullKib < 0) {
    std::fprintf(stderr, "a case failed\n");
    return 1;
  }
  std::printf("  peak memory: empty workbook %.1f MB, %d records %.1f MB, difference %.1f MB\n",
              static_cast<double>(emptyKib) / 1024.0, records, static_cast<double>(fullKib) / 1024.0,
              static_cast<double>(fullKib - emptyKib) / 1024.0);
  return 0;
}
