/*
 * Turns a results file into plain structs by running a Python script on it in a child process and
 * parsing the script's standard output. Each output line is one fact: tab-separated fields, the
 * first naming its kind, with tabs and line breaks inside a field written as backslash codes.
 * RunReader collects the whole output and checks the exit status before a line of it is parsed;
 * Fields then splits and unescapes each line. An unknown kind throws instead of being skipped, so
 * script and parser must change together.
 */
#include "workbook_reader.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <sstream>
#include <stdexcept>

namespace {

// A backslash at the very end has no code after it and stays as it is; an unknown code stands for
// itself, so two backslashes give one.
std::string Unescaped(const std::string& field) {
  std::string text;
  for (std::size_t i = 0; i < field.size(); ++i) {
    if (field[i] != '\\' || i + 1 == field.size()) {
      text += field[i];
      continue;
    }
    const char code = field[++i];
    text += code == 't' ? '\t' : code == 'n' ? '\n' : code == 'r' ? '\r' : code;
  }
  return text;
}

std::vector<std::string> Fields(const std::string& line) {
  std::vector<std::string> fields;
  std::size_t start = 0;
  for (;;) {
    const std::size_t tab = line.find('\t', start);
    // The line is split before unescaping, so a tab inside a value, still a backslash code here,
    // can't split its field. An empty line gives one empty field, so f[0] exists for the callers.
    fields.push_back(Unescaped(line.substr(start, tab - start)));
    if (tab == std::string::npos) return fields;
    start = tab + 1;
  }
}

// Runs the reader `script` on `file` and returns its standard output.
std::string RunReader(const char* script, const std::filesystem::path& file) {
  int pipeEnds[2];
  if (pipe(pipeEnds) != 0) throw std::runtime_error(std::strerror(errno));
  const pid_t child = fork();
  if (child < 0) throw std::runtime_error(std::strerror(errno));
  if (child == 0) {
    dup2(pipeEnds[1], STDOUT_FILENO);
    close(pipeEnds[0]);
    close(pipeEnds[1]);
    execl(WORKBOOK_READER_PYTHON, WORKBOOK_READER_PYTHON, script, file.c_str(),
          static_cast<char*>(nullptr));
    _exit(127);
  }
  // Without this the parent itself would hold the pipe open and read would never return 0.
  close(pipeEnds[1]);
  std::string output;
  char buffer[65536];
  for (ssize_t got; (got = read(pipeEnds[0], buffer, sizeof buffer)) != 0;) {
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) break;
    output.append(buffer, static_cast<std::size_t>(got));
  }
  close(pipeEnds[0]);
  int status = 0;
  // The output is drained before the wait: a child blocked on a full pipe would never exit.
  waitpid(child, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error("the reader rejected " + file.string());
  return output;
}

void Add(ReadWorkbook& book, const std::vector<std::string>& f) {
  const std::string& kind = f[0];
  // Facts belong to the sheet named last: until a "sheet" line comes they go to the book itself,
  // the first sheet.
  ReadSheet& sheet = book.laterSheets.empty() ? book : book.laterSheets.back();
  if (kind == "sheets" && f.size() == 2) book.sheets = std::stoi(f[1]);
  else if (kind == "active" && f.size() == 2) book.activeSheet = std::stoi(f[1]);
  else if (kind == "sheet" && f.size() == 2) book.laterSheets.emplace_back().title = f[1];
  else if (kind == "freeze" && f.size() == 2) sheet.frozenPane = f[1];
  else if (kind == "filter" && f.size() == 2) sheet.autoFilter = f[1];
  else if (kind == "select" && f.size() == 4) sheet.selections.push_back({f[1], f[2], f[3]});
  else if (kind == "column" && f.size() == 3) sheet.columnFormats[f[1]] = f[2];
  else if (kind == "cell" && f.size() == 5) sheet.cells[f[1]] = {f[2], f[3], f[4]};
  else throw std::runtime_error("unexpected reader line: " + kind);
}

}  // namespace

ReadWorkbook ReadXlsx(const std::filesystem::path& file) {
  std::istringstream lines(RunReader(WORKBOOK_READER_SCRIPT, file));
  ReadWorkbook book;
  for (std::string line; std::getline(lines, line);) Add(book, Fields(line));
  return book;
}

ReadCsvFile ReadCsv(const std::filesystem::path& file) {
  std::istringstream lines(RunReader(CSV_READER_SCRIPT, file));
  ReadCsvFile csv;
  for (std::string line; std::getline(lines, line);) {
    std::vector<std::string> f = Fields(line);
    if (f[0] == "bom" && f.size() == 2) csv.byteOrderMark = f[1] == "1";
    else if (f[0] == "canonical" && f.size() == 2) csv.canonical = f[1] == "1";
    else if (f[0] == "row") csv.rows.emplace_back(f.begin() + 1, f.end());
    else throw std::runtime_error("unexpected reader line: " + f[0]);
  }
  return csv;
}
