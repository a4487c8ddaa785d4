#pragma once
// Dropping a browser object: the privilege that lets a session drop
// another user's object of a kind, and the statement that drops it. Kinds
// without a DROP statement (DBMS_JOB jobs, scheduler objects, queues,
// resource manager groups and plans) are removed through their packages.

#include <QString>

namespace tarvik::core {

// The system privilege to probe before dropping another user's object of
// `type`; empty when no privilege grants it and the server decides.
QString DropPrivilege(const QString& type, const QString& owner);

// The statement or block that drops the object. Names go through
// QuoteIdent (inside the package calls' literals too); a public synonym
// or link is dropped with PUBLIC; directories and contexts have no schema.
// A DBMS_JOB job is named "Job #<number>".
QString DropObjectStatement(const QString& type, const QString& owner, const QString& name);

}  // namespace tarvik::core
