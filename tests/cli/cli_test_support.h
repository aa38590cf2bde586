// What the command line's process tests share: a private folder with the program's folder
// (given as --dir), the working directory with the test client certificate and key, a
// temp folder of its own, the local HTTPS catalog server, the environment that points the
// program at them, and the program run to its end. The rows a catalog's cards give, as
// the card parser reads them, are what a results file must hold.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "scraper/card_parser.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/catalog_server/generated_catalog.h"
#include "tests/support/cli_process.h"
#include "tests/scraper/workbook_reader.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"

inline constexpr std::chrono::seconds kRunBound{120};

// The rows of a CSV results file below its header (none for a file without one).
inline std::vector<std::vector<std::string>> DataRows(const std::filesystem::path& csv) {
  const ReadCsvFile read = ReadCsv(csv);
  if (read.rows.empty()) return {};
  return {read.rows.begin() + 1, read.rows.end()};
}

class CliTest : public testing::Test {
 public:
  CliTest() {
    for (const auto& folder : {dir, cwd, temp, outputs}) std::filesystem::create_directory(folder);
    for (const char* file : {"01cert.pem", "01key.pem"})
      std::filesystem::copy_file(TestCertsDir() / file, cwd / file);
  }

  // Serves `catalog` and lists its categories in categories.txt, one "label=URL" line each.
  void Serve(const Catalog& catalog) {
    catalog_ = catalog;
    server.SetPages(CatalogSite(catalog));
    std::string lines;
    for (const CatalogCategory& category : catalog.categories)
      lines += category.label + "=" + server.Url(category.path) + "\n";
    WriteCategories(lines);
  }
  void WriteCategories(const std::string& text) { std::ofstream(dir / "categories.txt") << text; }

  std::map<std::string, std::string> Environment() const {
    return {{"PRODUCER_SCRAPER_BASE_URL", server.BaseUrl()},
            {"PRODUCER_SCRAPER_CA_FILE", (TestCertsDir() / "ca.pem").string()},
            {"PRODUCER_SCRAPER_KEY_PASSPHRASE", TestKeyPassphrase()},
            {"TMPDIR", temp.string()}};
  }

  // The program started with `arguments`, after "--dir <dir>" unless the test has placed
  // the program in its folder.
  std::unique_ptr<CliProcess> Start(const std::vector<std::string>& arguments,
                                    std::map<std::string, std::string> environment) {
    std::vector<std::string> all;
    if (program == PRODUCER_SCRAPER_CLI) all = {"--dir", dir.string()};
    all.insert(all.end(), arguments.begin(), arguments.end());
    return std::make_unique<CliProcess>(
        CliStart{program, all, cwd, std::move(environment), outputs, errorOnTerminal});
  }
  std::unique_ptr<CliProcess> Start(const std::vector<std::string>& arguments) {
    return Start(arguments, Environment());
  }

  // Runs the program to its end; its exit status (-1: it did not end within kRunBound).
  int Run(const std::vector<std::string>& arguments,
          std::map<std::string, std::string> environment) {
    process_ = Start(arguments, std::move(environment));
    return process_->Wait(kRunBound).value_or(-1);
  }
  int Run(const std::vector<std::string>& arguments) { return Run(arguments, Environment()); }
  const CliProcess& Last() const { return *process_; }

  // The row of every card of the catalog served, by its URL.
  std::map<std::string, std::vector<std::string>> RowsByUrl() const {
    std::map<std::string, std::vector<std::string>> rows;
    for (const CatalogCategory& category : catalog_.categories) {
      for (const ProducerCard& card : category.producers) {
        const std::string url = server.Url("/producers/" + card.slug);
        const ProducerRecord record = ParseProducerCard(CardPage(card), url);
        for (const std::string* field : record.Columns()) rows[url].push_back(*field);
      }
    }
    return rows;
  }

  // The rows of the cards `log` (standard output) names as loaded, in the order loaded:
  // the order the rows of the results file must have.
  std::vector<std::vector<std::string>> RowsLoaded(const std::string& log) const {
    const std::map<std::string, std::vector<std::string>> byUrl = RowsByUrl();
    std::vector<std::vector<std::string>> rows;
    for (const std::string& line : Lines(log)) {
      for (const auto& [url, row] : byUrl)
        if (line.ends_with(": " + url + ": успешно")) rows.push_back(row);
    }
    return rows;
  }

  // The log files in `folder` (none when there is no such folder).
  static std::vector<std::filesystem::path> LogFiles(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    std::error_code missing;
    for (const auto& entry : std::filesystem::directory_iterator(folder, missing))
      if (entry.path().filename().string().starts_with("log-")) files.push_back(entry.path());
    return files;
  }

  // The listing and card targets the server was asked for, in order.
  std::vector<std::string> Targets() const {
    std::vector<std::string> targets;
    for (const RecordedRequest& request : server.Requests()) targets.push_back(request.target);
    return targets;
  }

  const TempFolder root{"cli-test"};
  const std::filesystem::path dir = root.path() / "program";
  const std::filesystem::path cwd = root.path() / "work";
  const std::filesystem::path temp = root.path() / "tmp";
  const std::filesystem::path outputs = root.path() / "outputs";
  CatalogTestServer server;
  std::filesystem::path program = PRODUCER_SCRAPER_CLI;  // the program started
  bool errorOnTerminal = false;                          // its standard error a terminal

 private:
  Catalog catalog_;
  std::unique_ptr<CliProcess> process_;
};
