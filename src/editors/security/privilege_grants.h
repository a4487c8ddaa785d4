#pragma once
// The privilege grids of the role and user editors as plain rows, and the
// GRANT and REVOKE statements that carry a grantee from the grants it held
// when loaded to the grants in the grids. Both editors build on these; only
// their section headers and their messages differ.

#include <QString>
#include <QStringList>

#include <vector>

#include "core/script_lines.h"
#include "editors/framework/script_state.h"

namespace tarvik::editors {

using core::kCrLf;

// A granted role or system privilege: whether it is granted and with the
// admin option, now and as its twin held it when loaded ("1" or "0",
// TickField). A row the user added was not granted when loaded; a loaded
// row the user removed is not granted now.
struct GrantEntry {
  QString name;
  ScriptField granted;
  ScriptField admin;
};

// An object privilege row. `loaded` tells a row read from the dictionary
// (its twin holds the object) from one the user added; `deleted` a loaded
// row the user removed (hidden in the grid until the next load).
struct ObjectGrant {
  QString owner;
  QString object;
  QString privilege;
  ScriptField grantable;  // "1" or "0", now and as loaded
  ScriptField hierarchy;
  bool loaded = false;
  bool deleted = false;
};

// Statements (each ending in ";", no line break) or the first row that
// cannot become one.
struct GrantStatements {
  QStringList statements;
  int faultRow = -1;  // index into the rows; -1 when every row was fine
};

QString GrantText(const QString& what, const QString& grantee, bool admin);
QString RevokeText(const QString& what, const QString& grantee);

// The grants a new grantee gets: one per granted row. Admin option without
// the grant is a fault.
GrantStatements GrantsToCreate(const std::vector<GrantEntry>& rows, const QString& grantee);
// From the loaded grants to the edited ones: a revoke for a grant taken
// away, a grant for a new one or for an admin option added, a revoke and a
// plain grant for an admin option taken away. Admin option without the
// grant is a fault.
GrantStatements GrantChanges(const std::vector<GrantEntry>& rows, const QString& grantee);

// The object grants a new grantee gets: a row with owner, object and
// privilege gives its GRANT; an empty one nothing; a partly filled one is
// a fault. Deleted rows are passed over unless `withDeleted`.
GrantStatements ObjectGrantsToCreate(const std::vector<ObjectGrant>& rows, const QString& grantee,
                                     bool withDeleted);
// From the loaded object grants to the edited ones: a removed row's
// REVOKE, an added row's GRANT, a GRANT for an option added, a REVOKE and
// GRANT for an option taken away.
GrantStatements ObjectGrantChanges(const std::vector<ObjectGrant>& rows, const QString& grantee);

// A group of statements under its comment header, each line ending in
// CR LF; empty when there are no statements.
QString ScriptGroup(const QString& header, const QStringList& statements);

}  // namespace tarvik::editors
