// A whole run over a small catalog served on loopback with client-certificate checking,
// writing the real .xlsx workbook; the file the run shows is read back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <thread>

#include "scraper/card_parser.h"
#include "scraper/column_letters.h"
#include "scraper/scraper.h"
#include "scraper/xlsx_results_workbook.h"
#include "tests/catalog_server/catalog_pages.h"
#include "tests/catalog_server/catalog_test_server.h"
#include "tests/support/temp_folder.h"
#include "tests/support/test_certs.h"
#include "workbook_reader.h"

namespace fs = std::filesystem;

namespace {

// Two cards that differ in what they fill: the first has every field and digits with leading
// zeros, the second has no description, INN or address and one breadcrumb level less, so the test
// also meets columns that must stay without a cell.
Catalog SmallCatalog() {
  ProducerCard cheese;
  cheese.slug = "syrovarnya";
  cheese.breadcrumb = {"Каталог", "Московская область", "Дмитров", "Продукты питания",
                       "Молочная продукция", "Сыры"};
  cheese.name = "ООО \"Сыроварня\"";
  cheese.description = "Сыры твёрдые и мягкие";
  cheese.legalEntity = "ООО «Сыроварня»";
  cheese.inn = "007712345678";
  cheese.address = "г. Дмитров, ул. Заводская, д. 1";
  cheese.phone = "0012345";
  cheese.whatsapp = "00799912233";
  cheese.email = "info@example.ru";
  cheese.website = "https://example.ru";
  ProducerCard honey;
  honey.slug = "paseka";
  honey.breadcrumb = {"Каталог", "Алтайский край", "Бийск", "Продукты питания", "Мёд"};
  honey.name = "Пасека Иванова";
  honey.phone = "+7 900 000-00-00";
  CatalogCategory category{"Продукты питания", "/catalog/food", {cheese, honey}};
  return Catalog{{category}, 4};
}

class WorkbookRunTest : public ::testing::Test {
 protected:
  const TempFolder folder_{"workbook-run-test"};
  const fs::path temp_ = folder_.path();
};

// The expected cells come from the parser run on the same page text the server hands out, so the
// test checks the way from fetch to file and not the parser itself.
TEST_F(WorkbookRunTest, RunWritesEveryParsedCardIntoTheFileItShows) {
  const Catalog catalog = SmallCatalog();
  const std::map<std::string, std::string> site = CatalogSite(catalog);
  // Created before the setup is filled, since the selection and the base URL take the server's
  // address.
  CatalogTestServer server;
  server.SetPages(site);

  RunSetup setup;
  setup.inputs.selection = {server.Url(catalog.categories[0].path)};
  setup.logDirectory = temp_;
  std::vector<fs::path> shown;
  setup.openResults = [&shown](const fs::path& file, std::stop_token) {
    shown.push_back(file);  // the run's thread; read once the run has finished
    return true;
  };
  setup.baseUrl = server.BaseUrl();
  setup.fetch = TestClientFetchConfig();
  // Few attempts and short pauses keep a retry or the final wait from slowing the test.
  setup.fetch.timings.attempts = 2;
  setup.fetch.timings.retryPause = std::chrono::milliseconds(10);
  setup.fetch.timings.finalWait = std::chrono::milliseconds(10);
  setup.clock.loopSleep = std::chrono::milliseconds(5);
  const fs::path workbookFolder = temp_ / "workbooks";
  fs::create_directory(workbookFolder);
  setup.workbook = [&](WorkbookLog log) {
    return std::make_unique<XlsxResultsWorkbook>(std::move(log), workbookFolder);
  };

  auto run = TScraper::Create(setup);
  run->Resume();
  // An assertion and not an expectation: past this point the test reads `shown`, which belongs to
  // the run's thread until the run has finished.
  ASSERT_TRUE(run->WaitFinished(std::chrono::seconds(60)));

  ASSERT_EQ(shown.size(), 1u);
  // The workbook makes a folder of its own inside the one it is given, so the file lies two levels
  // below workbookFolder.
  EXPECT_EQ(shown[0].parent_path().parent_path(), workbookFolder);
  const ReadWorkbook book = ReadXlsx(shown[0]);
  EXPECT_EQ(book.frozenPane, "A2");
  EXPECT_EQ(book.autoFilter, "A1:O1");
  EXPECT_EQ(book.cells.at("A1").value, "Раздел");

  // Row n + 1 holds the n-th card, exactly as the parser reads its page.
  std::size_t dataCells = 0;
  for (std::size_t n = 0; n < catalog.categories[0].producers.size(); ++n) {
    const std::string url = server.Url("/producers/" + catalog.categories[0].producers[n].slug);
    const ProducerRecord record = ParseProducerCard(site.at("/producers/" +
                                                    catalog.categories[0].producers[n].slug),
                                                    url);
    const auto columns = record.Columns();
    // n counts from 0 and row 1 holds the headers: card 0 is in row 2, card 1 in row 3.
    const std::string row = std::to_string(n + 2);
    for (int column = 1; column <= ProducerRecord::kColumnCount; ++column) {
      const std::string& expected = *columns[static_cast<std::size_t>(column - 1)];
      const std::string reference = ColumnLetters(column) + row;
      SCOPED_TRACE(reference);
      // An empty field leaves no cell at all, not a cell with empty text.
      if (expected.empty()) {
        EXPECT_EQ(book.cells.count(reference), 0u);
      } else {
        ++dataCells;
        ASSERT_EQ(book.cells.count(reference), 1u);
        EXPECT_EQ(book.cells.at(reference).value, expected);
      }
    }
  }
  // The value and its text format go together: as a number the INN would lose its two leading
  // zeros.
  EXPECT_EQ(book.cells.at("I2").value, "007712345678");
  EXPECT_EQ(book.cells.at("I2").numberFormat, "@");
  EXPECT_EQ(book.cells.at("O3").value, server.Url("/producers/paseka"));
  // The header cells plus those counted above: a stray cell in any other place would make the sum
  // differ.
  EXPECT_EQ(book.cells.size(), ProducerRecord::kColumnCount + dataCells);
}

}  // namespace
