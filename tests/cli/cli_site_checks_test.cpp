// The command line's run and resume on what the site has become: --strict ends the
// command with status 4 on the line that a field's coverage fell and on the line that the
// first cards do not parse, and those lines alone change no status; --skip-known fetches
// no card an earlier run recorded (the server's request log says so), says how many it
// skips, writes the new ones, and its interrupted run's resume skips them too.
#include <gtest/gtest.h>
#include <signal.h>

#include <set>

#include "tests/cli/cli_test_support.h"

namespace fs = std::filesystem;

namespace {

constexpr char kCardsDoNotParse[] =
    ": Карточки не разбираются: у первых 20 пусты почти все поля — возможно, сайт изменил вёрстку";

std::string InnFell(int cards) {
  return ": Поле «ИНН» заполнено у 0 из " + std::to_string(cards) +
         " карточек (в прошлой выгрузке — 100 %): возможно, сайт изменил страницу карточки";
}

bool Has(const std::string& output, const std::string& text) {
  return output.find(text) != std::string::npos;
}

class CliSiteChecks : public CliTest {
 protected:
  // The card pages the server was asked for since `from` requests.
  std::vector<std::string> CardTargetsSince(std::size_t from) const {
    const std::vector<std::string> all = Targets();
    std::vector<std::string> cards;
    for (std::size_t i = from; i < all.size(); ++i)
      if (all[i].starts_with("/producers/")) cards.push_back(all[i]);
    return cards;
  }

  // Every card of `catalog` served in another layout, which gives no field but the URL.
  void ServeInAnotherLayout(const Catalog& catalog) {
    Serve(catalog);
    for (const CatalogCategory& category : catalog.categories)
      for (const ProducerCard& card : category.producers)
        server.SetPage("/producers/" + card.slug, "<html><body><main>" + card.name + "</main></body></html>");
  }
};

TEST_F(CliSiteChecks, StrictEndsWithFourOnEitherLine) {
  Catalog catalog = MakeCatalog({20}, 10);
  Serve(catalog);
  ASSERT_EQ(Run({"run", "--strict", "--output", "1.csv", "0"}), 0) << Last().Errors();

  // The taxpayer number gone from every card: the coverage line, and status 4.
  for (ProducerCard& card : catalog.categories[0].producers) card.inn.clear();
  Serve(catalog);
  EXPECT_EQ(Run({"run", "--strict", "--output", "2.csv", "0"}), 4) << Last().Errors();
  EXPECT_TRUE(Has(Last().Output(), InnFell(20))) << Last().Output();
  EXPECT_FALSE(Has(Last().Output(), kCardsDoNotParse));

  // Without --strict the lines change nothing.
  ServeInAnotherLayout(catalog);
  EXPECT_EQ(Run({"run", "--output", "3.csv", "0"}), 0) << Last().Errors();
  EXPECT_TRUE(Has(Last().Output(), kCardsDoNotParse)) << Last().Output();

  // A first run (no store) whose cards do not parse: the early line alone, and status 4;
  // it still fetched every card.
  for (const fs::path& file : fs::directory_iterator(dir))
    if (file.filename().string().starts_with("runs.sqlite")) fs::remove(file);
  const std::size_t before = Targets().size();
  EXPECT_EQ(Run({"run", "--strict", "--output", "4.csv", "0"}), 4) << Last().Errors();
  EXPECT_TRUE(Has(Last().Output(), kCardsDoNotParse)) << Last().Output();
  EXPECT_FALSE(Has(Last().Output(), ": Поле «"));
  EXPECT_EQ(CardTargetsSince(before).size(), 20u);
}

TEST_F(CliSiteChecks, SkipKnownFetchesOnlyTheNewCardsAndItsResumeToo) {
  Catalog catalog = MakeCatalog({6}, 4);
  Serve(catalog);
  ASSERT_EQ(Run({"run", "--output", "1.csv", "0"}), 0) << Last().Errors();

  // Three new producers, one gone: of the 8 listed, 5 are known.
  std::vector<ProducerCard>& producers = catalog.categories[0].producers;
  producers.erase(producers.begin() + 1);
  producers.insert(producers.begin() + 2, Producer(0, 20));
  producers.push_back(Producer(0, 21));
  producers.push_back(Producer(0, 22));
  Serve(catalog);
  std::size_t before = Targets().size();
  ASSERT_EQ(Run({"run", "--skip-known", "--output", "2.csv", "0"}), 0) << Last().Errors();
  const std::vector<std::string> second = CardTargetsSince(before);
  EXPECT_EQ(std::set(second.begin(), second.end()),
            (std::set<std::string>{"/producers/maker-0-20", "/producers/maker-0-21",
                                   "/producers/maker-0-22"}));
  EXPECT_EQ(second.size(), 3u);
  EXPECT_TRUE(Has(Last().Output(), ": Пропускаем уже известные карточки: 5 из 8")) << Last().Output();
  EXPECT_TRUE(Has(Last().Output(), ": новых 3, пропало 1, изменилось 0")) << Last().Output();
  const auto byUrl = RowsByUrl();
  std::vector<std::vector<std::string>> fresh;
  for (int index : {20, 21, 22}) fresh.push_back(byUrl.at(server.Url("/producers/maker-0-" + std::to_string(index))));
  const ReadCsvFile csv = ReadCsv(cwd / "2.csv");
  ASSERT_EQ(csv.rows.size(), 4u);
  EXPECT_EQ(std::set(csv.rows.begin() + 1, csv.rows.end()), std::set(fresh.begin(), fresh.end()));

  // Two more new ones; the skipping run is killed at its first card and resumed.
  producers.push_back(Producer(0, 23));
  producers.push_back(Producer(0, 24));
  Serve(catalog);
  before = Targets().size();
  const auto process = Start({"run", "--skip-known", "--output", "cut.csv", "0"});
  ASSERT_TRUE(process->WaitForOutput("/producers/", 1, kRunBound)) << process->Output();
  process->Signal(SIGKILL);
  ASSERT_EQ(process->Wait(kRunBound), 128 + SIGKILL);
  ASSERT_EQ(Run({"resume", "--output", "resumed.csv"}), 0) << Last().Errors();
  EXPECT_TRUE(Has(Last().Output(), ": Продолжаем прерванную выгрузку"));
  // The killed run and its continuation: only the two new cards, whichever fetched them.
  const std::set<std::string> newest = {"/producers/maker-0-23", "/producers/maker-0-24"};
  const std::vector<std::string> fetched = CardTargetsSince(before);
  for (const std::string& target : fetched) EXPECT_EQ(newest.count(target), 1u) << target;
  const ReadCsvFile resumed = ReadCsv(cwd / "resumed.csv");
  ASSERT_EQ(resumed.rows.size(), 3u);
  EXPECT_EQ(resumed.rows[1], RowsByUrl().at(server.Url("/producers/maker-0-23")));
  EXPECT_EQ(resumed.rows[2], RowsByUrl().at(server.Url("/producers/maker-0-24")));
}

}  // namespace
