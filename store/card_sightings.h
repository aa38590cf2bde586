// When the ended runs recorded each card: cards.first_seen and last_seen, the first and
// the last moment a record of the card was fetched by any ended run, also by one that
// retention has deleted since. So that they stay right when a run goes for another
// reason, each card also keeps the span of the deleted runs alone (retired_first,
// retired_last): a run that is forgotten, or a dismissed run made interrupted again to be
// continued, takes its own records back, and the card's sightings are found again from
// that span and the other ended runs. A card no ended run recorded has none.
//
// With the store's connection, under its lock, inside a transaction. Errors throw
// SqliteError. A run whose pack cannot be read counts as having recorded nothing.
#pragma once

#include <cstdint>

#include "store/sqlite_connection.h"

// Before retention deletes the ended run `runId`: its records join the deleted runs' span.
void RetireSightings(SqliteConnection& connection, std::int64_t runId);

// Before the ended run `runId` is deleted or stops being ended: the sightings of each card
// it recorded, found again without it.
void WithdrawSightings(SqliteConnection& connection, std::int64_t runId);

// For a store that kept no span of the deleted runs (the migration to schema 4): what the
// sightings tell of them. A first (last) sighting earlier (later) than every record of the
// kept ended runs came from a deleted run; where only one end is known so, the span is
// that moment alone, the least the deleted runs can have seen.
void EstimateRetiredSightings(SqliteConnection& connection);
