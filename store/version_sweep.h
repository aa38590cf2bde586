// Deleting what no stored run refers to any more, after runs have been deleted: the
// versions no run's record refers to, and the cards that no run lists, no version belongs
// to and no ended run ever recorded (a card an ended run recorded keeps its first and
// last sighting for good).
//
// With the store's connection, under its lock, inside a transaction. Errors throw
// SqliteError. When a run's pack cannot be read, what it refers to is unknown: nothing is
// deleted then, and the runs go on.
#pragma once

#include "store/sqlite_connection.h"

void DeleteUnreferencedVersions(SqliteConnection& connection);
