#pragma once
// The index and cluster editors' statements, built from plain state:
// CREATE INDEX, ALTER INDEX (of an index and of a cluster's index), CREATE
// and ALTER CLUSTER, and the cluster index's CREATE INDEX. A builder returns
// the text or the notice that refuses it; a typed name that is no
// identifier throws saying what is wrong with it.

#include <QList>
#include <QString>

#include "editors/framework/script_state.h"
#include "editors/framework/storage_fields.h"

namespace tarvik::editors {

struct IndexScriptState {
  ScriptField owner, name, tableOwner, tableName;
  QString objectType;   // "TABLE", "CLUSTER"
  QString indexType;    // "IOT - TOP", "PRIMARY", "UNIQUE", "BITMAP", "NORMAL"
  QString storageType;  // "NORMAL", "PARTITION", "TEMPORARY"
  QString columns;      // the indexed columns as typed
  StorageState storage;
};

// CREATE INDEX: the owner-prefixed name, ON the table (its columns) or ON
// CLUSTER, then each filled attribute and the STORAGE clause; a temporary
// table's index ends after its ON line. Refused for an index-organized
// table's index and a partitioned one.
BuiltScript CreateIndexScript(const IndexScriptState& state);

// ALTER INDEX of the index loaded into `index`'s Tag (its text while none
// was loaded) under `owner`: a line per changed attribute; REBUILD comes
// first when a changed attribute needs it (tablespace, PCTFREE, INITIAL).
// An emptied field has nothing to set and an empty STORAGE clause is left
// out; with no clause at all the text is empty.
QString AlterIndexScript(const ScriptField& owner, const ScriptField& index, const StorageState& storage);

// A key column of a cluster: its name (the Tag is the name as loaded) and
// its type.
struct ClusterKey {
  ScriptField name;
  QString type;
};

struct ClusterScriptState {
  ScriptField owner, name;
  QList<ClusterKey> keys;  // the key grid's rows, empty ones too
  ScriptField indexed, singleTable, hashKeys, hashFunction, size, pctUsed, parallel, degree, rowDependencies, cache;
  StorageState storage;
  // The Index page: the cluster index's name and storage.
  ScriptField indexName;
  StorageState indexStorage;
};

// CREATE CLUSTER with its key columns, names padded to the longest so the
// types line up; refused without a name, without a key column that has a
// name and a type, and for a hash cluster without HASHKEYS.
BuiltScript CreateClusterScript(const ClusterScriptState& state);
// ALTER CLUSTER of the changed cluster fields; empty without a clause.
QString AlterClusterScript(const ClusterScriptState& state);
// CREATE INDEX ... ON CLUSTER from the Index page, in the cluster owner's
// schema (the text begins with CR LF); refused without the cluster's name.
BuiltScript CreateClusterIndexScript(const ClusterScriptState& state);

}  // namespace tarvik::editors
