/*
 * Mark and sweep over ids: the largest id of each table sizes a bit vector, the entries of the
 * runs set bits, and rows left without a bit are deleted. Marking must finish for all runs before
 * the first deletion.
 */
#include "store/version_sweep.h"

#include <cstdint>
#include <vector>

#include "store/run_content.h"

namespace {

// A mark per number from 0 to the largest number of a table.
class Marks {
 public:
  Marks(SqliteConnection& connection, const char* largest) {
    SqliteStatement top(connection, largest);
    // max(id) over an empty table gives one NULL row, and the vector then stays empty. A largest
    // id of 7 gives 8 marks, 0 to 7.
    if (top.Step() && !top.IsNull(0) && top.Int(0) > 0) marks_.resize(static_cast<std::size_t>(top.Int(0)) + 1);
  }
  void Mark(std::int64_t number) {
    if (number >= 0 && static_cast<std::size_t>(number) < marks_.size()) marks_[static_cast<std::size_t>(number)] = true;
  }
  bool Marked(std::int64_t number) const {
    return number >= 0 && static_cast<std::size_t>(number) < marks_.size() && marks_[static_cast<std::size_t>(number)];
  }

 private:
  std::vector<bool> marks_;
};

void MarkReferences(SqliteConnection& connection, Marks& versions, Marks& cards) {
  SqliteStatement runs(connection, "SELECT id FROM runs");
  for (const std::int64_t runId : IntColumn(runs)) {
    for (const RunEntry& entry : RunEntries(connection, runId)) {
      versions.Mark(entry.version);
      cards.Mark(entry.card);
    }
  }
}

// Deletes the rows of `candidates` (ids, one column) that are not marked.
void DeleteUnmarked(SqliteConnection& connection, const char* candidates, const char* remove,
                    const Marks& marks) {
  SqliteStatement found(connection, candidates);
  // Ids are gathered first, so the SELECT is not stepping through a table while its rows are
  // deleted.
  std::vector<std::int64_t> unmarked;
  while (found.Step()) {
    if (!marks.Marked(found.Int(0))) unmarked.push_back(found.Int(0));
  }
  SqliteStatement removal(connection, remove);
  for (const std::int64_t id : unmarked) {
    removal.Reset();
    removal.Bind(1, id).Run();
  }
}

}  // namespace

void DeleteUnreferencedVersions(SqliteConnection& connection) {
  Marks versions(connection, "SELECT max(id) FROM versions");
  Marks cards(connection, "SELECT max(id) FROM cards");
  try {
    MarkReferences(connection, versions, cards);
  } catch (const DamagedPack&) {
    return;
  }
  DeleteUnmarked(connection, "SELECT id FROM versions", "DELETE FROM versions WHERE id = ?1",
                 versions);
  // Versions go first: a card whose last version was just deleted passes NOT EXISTS, and
  // versions.card_id no longer refers to it.
  DeleteUnmarked(connection,
                 "SELECT id FROM cards WHERE first_seen IS NULL "
                 "AND NOT EXISTS (SELECT 1 FROM versions WHERE versions.card_id = cards.id)",
                 "DELETE FROM cards WHERE id = ?1", cards);
}
