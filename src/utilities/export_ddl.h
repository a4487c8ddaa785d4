#pragma once
// The CREATE statements exp writes, read from the dictionary through the
// exporting session (DBMS_METADATA where its text serves as it is).

#include <string>
#include <vector>

#include "utilities/utility_session.h"

namespace tarvik::utilities {

// One statement of the dump with what imp needs to know about it.
struct DumpStatement {
  std::string category;  // TABLE, INDEX, CONSTRAINT, REFCONSTRAINT, GRANT, COMMENT, SEQUENCE, ...
  std::string owner;
  std::string name;
  std::string sql;
};

class ExportDdl {
 public:
  explicit ExportDdl(UtilitySession& s) : s_(s) {}

  // CREATE TABLE with columns, NOT NULL, organization and storage; the
  // primary key inline for an index-organized table only.
  std::string Table(const std::string& owner, const std::string& table);
  bool IsTemporary(const std::string& owner, const std::string& table);
  // Temporary and external tables keep no rows of their own in the database.
  bool HasRows(const std::string& owner, const std::string& table);
  // A cluster with its cluster index.
  std::vector<DumpStatement> Cluster(const std::string& owner, const std::string& cluster);
  // Indexes that no constraint creates itself.
  std::vector<DumpStatement> Indexes(const std::string& owner, const std::string& table);
  // Primary, unique and check constraints (referential ones apart).
  std::vector<DumpStatement> Constraints(const std::string& owner, const std::string& table, bool referential);
  std::vector<DumpStatement> Grants(const std::string& owner, const std::string& object);
  std::vector<DumpStatement> Comments(const std::string& owner, const std::string& object);
  // The triggers on a table, each followed by its DISABLE when disabled.
  std::vector<DumpStatement> Triggers(const std::string& owner, const std::string& table);
  // A materialized view with its comments.
  std::vector<DumpStatement> MaterializedView(const std::string& owner, const std::string& name);
  // A synonym, with its database link.
  std::string Synonym(const std::string& owner, const std::string& name);
  // DBMS_METADATA's text of one object.
  std::string Metadata(const std::string& type, const std::string& owner, const std::string& name);

  // Objects of an owner by type, in name order.
  std::vector<std::string> Objects(const std::string& owner, const std::string& type);
  // Users, roles and their grants, for a full export.
  std::vector<DumpStatement> UsersAndRoles();

 private:
  UtilitySession& s_;
  std::string grantsView_;
};

}  // namespace tarvik::utilities
