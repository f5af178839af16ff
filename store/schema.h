#pragma once
// The store's tables, their version and the upgrade of an older store. The
// version is kept in the file (PRAGMA user_version), the file marked as a
// tick store (PRAGMA application_id): a reader can tell what layout it has
// before it reads, and Tickora never writes into a layout it does not know.

#include <cstdint>
#include <span>

#include "store/sqlite.h"

namespace tickora::store {

// "TiSt": what marks a database as a tick store.
inline constexpr std::int32_t kStoreApplicationId = 0x54695374;

// The SQL that takes a store from the version before to its own.
struct SchemaStep {
    int version;
    const char* sql;
};

// Every step from an empty file to the current layout, oldest first; the
// last one's version is the current version.
std::span<const SchemaStep> schemaSteps();
int currentSchemaVersion();

// Makes `db` a store of the steps' last version: lays the tables out in
// an empty file, upgrades an older store in place (all of its steps in one
// transaction, so it is either upgraded or left as it was), and raises a
// StoreError for a store of a newer version or a database that is not a
// store.
void prepareSchema(Database& db, std::span<const SchemaStep> steps = schemaSteps());

}  // namespace tickora::store
