#pragma once
// New tables without a schema-wide re-read.
//
// Every schema change moves the database's schema cookie, and every other
// connection then reads the whole schema again at its next statement (about
// half a second with 20,000 tables). A CREATE TABLE only adds objects, so the
// server makes its SQLite statements (the table and its key indexes) keep the
// cookie: the other connections keep the schema they hold, which lacks the
// new table and is right about everything else. Every other schema change
// (drops, renames, ALTER, an index on an older table) still moves the cookie.
//
// The database's user_version counts such additions. A connection remembers
// the count its schema is known to include; it reads its schema again when
// the count moved and it meets a table its schema lacks (the catalog hands
// out the table, or SQLite says "no such table"), and before any DDL of its
// own, so that SQLite checks its new names against the whole schema.

#include <sqlite3.h>

#include <string>
#include <string_view>

namespace tarvik::server {

// A new connection, before its schema is read: the count it starts from.
void schemaConnectionOpened(sqlite3* db);
void schemaConnectionClosed(sqlite3* db);

// Reads the connection's schema again when others added tables since it was
// read; true when it did. Never inside a schema-changing transaction.
bool reloadSchemaIfStale(sqlite3* db);
// The same, only when the schema lacks the table `store`.
void ensureSchemaKnows(sqlite3* db, const std::string& store);
// SQLite's error text for an object the connection's schema may lack.
bool isMissingObjectError(std::string_view message);

// One DDL statement's transaction, begun by the caller (BEGIN IMMEDIATE):
// brings the connection's schema up to date first. With `additions`, the
// CREATE TABLE and CREATE INDEX statements over tables made in it keep the
// cookie (see runAsAddition).
class SchemaChange {
 public:
  SchemaChange(sqlite3* db, bool additions);
  ~SchemaChange();
  SchemaChange(const SchemaChange&) = delete;
  SchemaChange& operator=(const SchemaChange&) = delete;
  // Before COMMIT: counts the additions made.
  void beforeCommit();
  // After a successful COMMIT.
  void committed();

 private:
  sqlite3* db_;
  bool additions_;
};

// Runs one SQLite statement as an addition when a SchemaChange with
// additions is under way on `db` and the statement creates a table, or an
// index on a table made in it; false when it did not run it.
bool runAsAddition(sqlite3* db, std::string_view sql);
// The next addition on `db` is not the transaction's last (a new table
// whose key indexes follow): it runs as plain DDL and the next addition
// writes the cookie back, unless something else moved it in between. If
// none follows, the cookie stays moved: other connections read their
// schema again, which is slower but right.
void additionsFollow(sqlite3* db);

}  // namespace tarvik::server
