// The listing page step on small pages: card links, the next page, the page count and
// the log text.
#include "scraper/listing_page.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Has no slash at its end, because the links joined to it begin with one.
const std::string kBase = "https://catalog.test";

std::string Block(const std::string& slug) {
  return "<div class=\"card_item\"><a href=\"/producers/" + slug + "\">x</a></div>\n";
}

// Pagination with links labelled 1..last and a next link to `next`.
std::string Pagination(int last, const std::string& next) {
  // The label just before the next link is `last`, which is the number the page count is read
  // from.
  std::string text = "<div class=\"pages\">";
  for (int i = 1; i <= last; ++i) {
    text += "<a href=\"/producers/cat?page=" + std::to_string(i) + "\">" + std::to_string(i) + "</a>";
  }
  return text + "<a href=\"" + next + "\">Вперёд →</a></div>";
}

// An empty slug stands for an address that ends in "/producers/", as some of the cases expect.
std::vector<std::string> Cards(std::initializer_list<const char*> slugs) {
  std::vector<std::string> urls;
  for (const char* slug : slugs) urls.push_back(kBase + "/producers/" + slug);
  return urls;
}

struct CardCase {
  const char* name;
  std::string page;
  std::vector<std::string> cards;
};

TEST(ListingPageTest, CardLinksOfTheProducerBlocks) {
  // In the "cut" case no quote closes the slug before the next block begins, so the slug becomes
  // empty instead of running into that block, and "next" is still found. In the consumed character
  // case the "h" of the first href belongs to the marker's match; what remains, "ref=", is no
  // link, so the block takes "y".
  const std::vector<CardCase> cases = {
      {"three blocks in page order", Block("a") + Block("b") + Block("c"), Cards({"a", "b", "c"})},
      {"a block without a link of its own adds nothing",
       "<div class=\"card_item\">no link</div>" + Block("b"), Cards({"b"})},
      {"a slug ends at its block's end",
       "<div class=\"card_item\"><a href=\"/producers/cut" + Block("next"), Cards({"", "next"})},
      {"the block class matches by prefix", "<div class=\"card_item_wide\"><a href=\"/producers/w\">",
       Cards({"w"})},
      {"a link without a closing quote gives an empty slug",
       "<div class=\"card_item\"><a href=\"/producers/open", Cards({""})},
      {"links outside blocks and before the first block are ignored",
       "<a href=\"/producers/before\">" + Block("in"), Cards({"in"})},
      {"a block with no link after it adds nothing", Block("a") + "<div class=\"card_item\">",
       Cards({"a"})},
      {"the character after the block marker is consumed",
       "<div class=\"card_itemhref=\"/producers/x\"><a href=\"/producers/y\">", Cards({"y"})},
      {"a page without blocks", "<html><body>empty</body></html>", {}},
      {"a block marker at the very end", "<div class=\"card_item", {}},
  };
  for (const CardCase& c : cases) {
    ListingLists lists;
    // An entry from before the call shows that the function appends to the list and does not
    // replace it.
    lists.CardUrls.push_back("earlier");
    AppendCardUrls(c.page, kBase, lists);
    std::vector<std::string> expected = {"earlier"};
    expected.insert(expected.end(), c.cards.begin(), c.cards.end());
    EXPECT_EQ(lists.CardUrls, expected) << c.name;
  }
}

// Thousands of blocks without links before one long link: only the last block, whose
// link it is, gets a card URL, so the page adds less than its own size.
TEST(ListingPageTest, BlocksWithoutLinksDoNotCopyALaterLink) {
  std::string page;
  // If each block took the next link wherever it stood, 2000 blocks would copy a slug of 30,000
  // characters, about 60 million characters from a page of under 80,000.
  for (int i = 0; i < 2000; ++i) page += "<div class=\"card_item\">";
  const std::string slug(30000, 's');
  page += "<a href=\"/producers/" + slug + "\">";
  ListingLists lists;
  AppendCardUrls(page, kBase, lists);
  ASSERT_EQ(lists.CardUrls.size(), 1u);
  EXPECT_EQ(lists.CardUrls[0], kBase + "/producers/" + slug);
  EXPECT_LT(lists.CardUrls[0].size(), page.size());
}

TEST(ListingPageTest, NextPageIsQueuedOnceIgnoringCase) {
  ListingLists lists;
  // The first page is already marked as seen, so queueing the second brings the count from 1 to 2.
  lists.SeenListingUrls.Append(kBase + "/producers/cat");
  QueueNextPage(Pagination(3, "/producers/cat?page=2"), kBase, lists);
  // An assertion, because front() on an empty queue is undefined.
  ASSERT_EQ(lists.PendingUrls.size(), 1u);
  EXPECT_EQ(lists.PendingUrls.front(), kBase + "/producers/cat?page=2");
  EXPECT_EQ(lists.SeenListingUrls.Count(), 2u);

  // The same link in other letter case, as another chain may reach it, is not queued.
  QueueNextPage(Pagination(3, "/PRODUCERS/Cat?PAGE=2"), kBase, lists);
  EXPECT_EQ(lists.PendingUrls.size(), 1u);
  EXPECT_EQ(lists.SeenListingUrls.Count(), 2u);
}

TEST(ListingPageTest, NextLinksThatAreNotPathsOfTheCatalogAreNotQueued) {
  struct Case {
    const char* link;
    bool queued;
  };
  // The link is appended directly to the base address, so its first characters can change the
  // host. After "@" the catalog's name would be mere user information, and after "." it would
  // become a subdomain of another host. "//" begins with a slash, yet it starts a host name and
  // not a path.
  const std::vector<Case> cases = {
      {"/producers/cat?page=2", true}, {"/", true},
      {"", false},                     {"//evil.test/producers", false},
      {"@evil.test/producers", false}, {".evil.test/producers", false},
      {"producers/cat", false},        {"https://evil.test/", false},
  };
  for (const Case& c : cases) {
    // Fresh lists for each case, so that no link is turned down merely because an earlier case has
    // seen it.
    ListingLists lists;
    QueueNextPage(Pagination(2, c.link), kBase, lists);
    EXPECT_EQ(lists.PendingUrls.size(), c.queued ? 1u : 0u) << c.link;
    // A refused link is not marked as seen either.
    EXPECT_EQ(lists.SeenListingUrls.Count(), c.queued ? 1u : 0u) << c.link;
    if (c.queued) {
      EXPECT_EQ(lists.PendingUrls.front(), kBase + c.link);
    }
  }
}

TEST(ListingPageTest, LastPageEndsTheChainAndKeepsTheCount) {
  ListingLists lists;
  // The page below has a link labelled 1 but no next link, so the 7 must survive; reading that
  // label would turn it into 1.
  lists.ListingPageCount = 7;
  const std::string page = Block("a") + "<div class=\"pages\"><a href=\"/p?page=1\">1</a></div>";
  EXPECT_EQ(ReadListingPage(page, kBase, lists), "Найдено 1 производителей");
  EXPECT_TRUE(lists.PendingUrls.empty());
  EXPECT_EQ(lists.ListingPageCount, 7);
}

TEST(ListingPageTest, PageCountIsTheLabelBeforeTheNextLinkReadOnce) {
  struct Case {
    const char* name;
    std::string page;
    int count;
  };
  // The whole label must be a number that fits an int: "12 pages" gives 0 and not 12, and
  // 99999999999 is beyond the 2147483647 of a 32-bit int.
  const std::vector<Case> cases = {
      {"twelve pages", Pagination(12, "/p?page=2"), 12},
      {"a label that is not a number", "<a href=\"/p\">last</a><a href=\"/p?2\">Вперёд </a>", 0},
      {"an empty label", "<a href=\"/p\"></a><a href=\"/p?2\">Вперёд </a>", 0},
      {"a number with trailing text", "<a href=\"/p\">12 pages</a><a href=\"/p?2\">Вперёд </a>", 0},
      {"a number too large", "<a href=\"/p\">99999999999</a><a href=\"/p?2\">Вперёд </a>", 0},
      {"no next link", "<a href=\"/p\">5</a>", 0},
  };
  for (const Case& c : cases) {
    ListingLists lists;
    ReadListingPageCount(c.page, lists);
    EXPECT_EQ(lists.ListingPageCount, c.count) << c.name;
  }

  // Once set, later pages (of any category) leave it alone.
  ListingLists lists;
  ReadListingPageCount(Pagination(12, "/a?page=2"), lists);
  // The second category has 30 pages, but the 12 read first stays.
  ReadListingPageCount(Pagination(30, "/b?page=2"), lists);
  EXPECT_EQ(lists.ListingPageCount, 12);
}

TEST(ListingPageTest, LogTextCountsTheWholeRunIncludingDuplicates) {
  ListingLists lists;
  // The lists live through all three calls, so the number grows with them: two links to the same
  // card count as 2, an empty page adds nothing, and the last page makes it 3.
  EXPECT_EQ(ReadListingPage(Block("a") + Block("a"), kBase, lists), "Найдено 2 производителей");
  EXPECT_EQ(ReadListingPage("<html>nothing</html>", kBase, lists), "Найдено 2 производителей");
  EXPECT_EQ(ReadListingPage(Block("b"), kBase, lists), "Найдено 3 производителей");
}

}  // namespace
