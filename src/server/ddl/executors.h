#pragma once
// The DDL/DCL executors, one function per statement kind. The dispatcher
// (dispatch.cpp) reads the leading words and calls them with the parser
// positioned after the object kind's words.

#include "server/ddl/context.h"

namespace tarvik::server::ddl {

struct CreateOptions {
  bool orReplace = false;
  bool isPublic = false;
  bool globalTemporary = false;
  bool unique = false;
  bool bitmap = false;
  bool force = false;
  bool shared = false;
  std::string tablespaceKind;  // "", TEMPORARY, UNDO, BIGFILE
};

void createTable(Context& c, const CreateOptions& o);
void alterTable(Context& c);
void dropTable(Context& c);
void truncateTable(Context& c);
void createIndex(Context& c, const CreateOptions& o);
void alterIndex(Context& c);
void dropIndex(Context& c);
void createCluster(Context& c);
void dropCluster(Context& c);

void createView(Context& c, const CreateOptions& o);
void createSequence(Context& c);
void alterSequence(Context& c);
void createSynonym(Context& c, const CreateOptions& o);
void dropSimple(Context& c, const std::string& type);  // VIEW, SEQUENCE, SYNONYM, units ...
void commentOn(Context& c);
void renameObject(Context& c);
void createDirectory(Context& c, const CreateOptions& o);
void createDatabaseLink(Context& c, const CreateOptions& o);
void dropDatabaseLink(Context& c, bool isPublic);

void createUser(Context& c);
void alterUser(Context& c);
void dropUser(Context& c);
void createRole(Context& c);
void alterRole(Context& c);
void dropRole(Context& c);
void createProfile(Context& c);
void alterProfile(Context& c);
void dropProfile(Context& c);
void createTablespace(Context& c, const CreateOptions& o);
void alterTablespace(Context& c);
void dropTablespace(Context& c);
void grant(Context& c);
void revoke(Context& c);

void flashbackTable(Context& c);
void purge(Context& c);

// Stored PL/SQL (src/server/plsql): CREATE and ALTER ... COMPILE.
void createStoredUnit(Context& c, const CreateOptions& o, size_t unitStart);
void alterCompile(Context& c, const std::string& type);

}  // namespace tarvik::server::ddl
