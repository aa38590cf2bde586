/*
 * Stores cards and their distinct contents and hands out the numbers by which other code refers to
 * them. A caller gets a card's number from Card and passes it to Version, which reuses a row of
 * equal content or adds one; the remaining methods read those rows back. The statements are kept
 * between calls, so reads that stop at a row are reset before the method returns.
 */
#include "store/card_versions.h"

#include <optional>
#include <stdexcept>

#include "store/store_values.h"

namespace {

// The URL is the last of the record's columns, so one less leaves out just that: 14 fields, in the
// order that the SQL column lists below have to follow.
constexpr int kFieldsWithoutUrl = ProducerRecord::kColumnCount - 1;

// The value of `read` (column 0 of its row, none when it gave no row), read to its end
// so that the statement holds no read transaction open between uses.
template <class Value>
std::optional<Value> Single(SqliteStatement& read, Value (SqliteStatement::*column)(int) const) {
  std::optional<Value> value;
  // The value is copied out before Reset, after which the row can no longer be read.
  if (read.Step()) value = (read.*column)(0);
  read.Reset();
  return value;
}

// `firstColumn` skips what the query selects ahead of the fields. One differing field is enough to
// make it another version.
bool SameFields(const SqliteStatement& version, int firstColumn, const ProducerRecord& record) {
  const auto fields = record.Columns();
  for (int column = 0; column < kFieldsWithoutUrl; ++column) {
    if (version.Text(firstColumn + column) != *fields[static_cast<std::size_t>(column)]) return false;
  }
  return true;
}

}  // namespace

std::int64_t CardVersions::Card(const std::string& url) {
  SqliteStatement& find = Prepared(findCard_, "SELECT id FROM cards WHERE url = ?1");
  if (const auto card = Single(find.Bind(1, url), &SqliteStatement::Int)) return *card;
  Prepared(addCard_, "INSERT INTO cards (url) VALUES (?1)").Bind(1, url).Run();
  // The connection keeps only the id of its latest insert, so this is read before anything else is
  // inserted.
  return connection_.LastInsertId();
}

// Compares with all versions of the card, newest first, and not just with the latest. A card whose
// content goes from A to B and back to A gets versions 1, 2 and 1 again, without a third row.
std::int64_t CardVersions::Version(std::int64_t card, const ProducerRecord& record) {
  SqliteStatement& versions = Prepared(
      versionsOf_,
      "SELECT id, section, subsection, subsection2, region, city, name, description, "
      "legal_entity, inn, address, phone, whatsapp, email, website FROM versions "
      "WHERE card_id = ?1 ORDER BY id DESC");
  versions.Bind(1, card);
  while (versions.Step()) {
    if (!SameFields(versions, 1, record)) continue;
    const std::int64_t version = versions.Int(0);
    // The loop stops midway here, so the statement has to be reset or its read would stay open;
    // the id is taken before that.
    versions.Reset();
    return version;
  }
  SqliteStatement& add = Prepared(
      addVersion_,
      "INSERT INTO versions (card_id, section, subsection, subsection2, region, city, name, "
      "description, legal_entity, inn, address, phone, whatsapp, email, website) "
      "VALUES (?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, ?10, ?11, ?12, ?13, ?14, ?15)");
  add.Bind(1, card);
  const auto fields = record.Columns();
  for (int column = 0; column < kFieldsWithoutUrl; ++column) {
    // Parameter 1 is the card and parameters count from 1, so field 0 goes to ?2 and field 13 to
    // ?15.
    add.Bind(column + 2, *fields[static_cast<std::size_t>(column)]);
  }
  add.Run();
  return connection_.LastInsertId();
}

// The join brings the URL in as the last column, which completes the record that Version stored
// without it.
ProducerRecord CardVersions::Record(std::int64_t version) {
  SqliteStatement& read = Prepared(
      record_,
      "SELECT v.section, v.subsection, v.subsection2, v.region, v.city, v.name, v.description, "
      "v.legal_entity, v.inn, v.address, v.phone, v.whatsapp, v.email, v.website, c.url "
      "FROM versions AS v JOIN cards AS c ON c.id = v.card_id WHERE v.id = ?1");
  if (!read.Bind(1, version).Step())
    throw std::runtime_error("нет версии записи " + std::to_string(version));
  ProducerRecord record = ReadRecord(read, 0);
  read.Reset();
  return record;
}

// An unknown version gives an empty name, whereas Record throws for it.
std::string CardVersions::Name(std::int64_t version) {
  SqliteStatement& read = Prepared(name_, "SELECT name FROM versions WHERE id = ?1");
  return Single(read.Bind(1, version), &SqliteStatement::Text).value_or("");
}

std::string CardVersions::Url(std::int64_t card) {
  SqliteStatement& read = Prepared(url_, "SELECT url FROM cards WHERE id = ?1");
  std::optional<std::string> url = Single(read.Bind(1, card), &SqliteStatement::Text);
  // A card number without a row is an error here, not an empty URL.
  if (!url) throw std::runtime_error("нет карточки " + std::to_string(card));
  return *url;
}

// Latest means the highest id, the same order in which Version searches.
std::string CardVersions::LatestName(std::int64_t card) {
  SqliteStatement& read = Prepared(
      latestName_, "SELECT name FROM versions WHERE card_id = ?1 ORDER BY id DESC LIMIT 1");
  return Single(read.Bind(1, card), &SqliteStatement::Text).value_or("");
}

// The row alone proves nothing, as Card adds it before any run has ended; a set first_seen does.
// WithdrawSightings can clear it again.
bool CardVersions::RecordedByEndedRun(const std::string& url) {
  SqliteStatement& seen =
      Prepared(recorded_, "SELECT 1 FROM cards WHERE url = ?1 AND first_seen IS NOT NULL");
  return Single(seen.Bind(1, url), &SqliteStatement::Int).has_value();
}
