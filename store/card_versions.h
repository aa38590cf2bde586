// Cards and their versions in the results store: a card URL is stored once (cards, which
// also keep when an ended run first and last recorded it) and a card's fields once per
// distinct content (versions); runs refer to both by number (run_content.h).
//
// One object works on one connection, under the store's lock, and prepares each statement
// once, at its first use. Errors throw SqliteError (std::runtime_error for a version that
// is not stored).
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "scraper/producer_record.h"
#include "store/sqlite_connection.h"

class CardVersions {
 public:
  explicit CardVersions(SqliteConnection& connection) : connection_(connection) {}

  // The card of `url`, added when it is new.
  std::int64_t Card(const std::string& url);
  // The card's version with the record's fields (all but the card URL, which is the
  // card's), added when the card has none with that content.
  std::int64_t Version(std::int64_t card, const ProducerRecord& record);

  // The version's record, its card URL included.
  ProducerRecord Record(std::int64_t version);
  std::string Name(std::int64_t version);
  std::string Url(std::int64_t card);
  // The name of the card's latest version; empty when it has none.
  std::string LatestName(std::int64_t card);
  // Whether an ended run has recorded the card of `url` (its first sighting is kept).
  bool RecordedByEndedRun(const std::string& url);

 private:
  SqliteStatement& Prepared(std::unique_ptr<SqliteStatement>& slot, const char* sql) {
    return ::Prepared(slot, connection_, sql);
  }

  SqliteConnection& connection_;
  std::unique_ptr<SqliteStatement> findCard_, addCard_, versionsOf_, addVersion_, record_, name_,
      url_, latestName_, recorded_;
};
