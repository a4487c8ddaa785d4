// The clauses of a table's definition: columns, constraints, partitioning.

#include <algorithm>

#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

void parseReferences(DdlParser& p, ConstraintDef& k) {
  p.expectWord("REFERENCES");
  QualifiedName t = p.name();
  k.refOwner = t.owner;
  k.refTable = t.name;
  if (p.p.peekOp("(")) k.refColumns = p.nameList();
  if (p.acceptWord("ON")) {
    p.expectWord("DELETE");
    if (p.acceptWord("CASCADE")) k.deleteRule = "CASCADE";
    else {
      p.expectWord("SET");
      p.expectWord("NULL");
      k.deleteRule = "SET NULL";
    }
  }
}

// The CHECK condition as typed: it must parse as a condition.
std::string checkCondition(DdlParser& p) {
  p.p.expectOp("(");
  std::string text = p.expressionText();
  p.p.expectOp(")");
  return text;
}

// PRIMARY KEY, UNIQUE, CHECK (...) or REFERENCES ... of one column;
// false when the next words are none of these.
bool inlineConstraint(DdlParser& p, ColumnInfo& col, ConstraintDef& k) {
  if (p.acceptWords("NOT", "NULL")) {
    k.type = ConstraintType::Check;
    k.notNull = true;
    k.condition = quoteIdent(col.name) + " IS NOT NULL";
    col.nullable = false;
  } else if (p.acceptWord("PRIMARY")) {
    p.expectWord("KEY");
    k.type = ConstraintType::Primary;
    col.nullable = false;
  } else if (p.acceptWord("UNIQUE")) {
    k.type = ConstraintType::Unique;
  } else if (p.acceptWord("CHECK")) {
    k.type = ConstraintType::Check;
    k.condition = checkCondition(p);
  } else if (p.peekWord("REFERENCES")) {
    k.type = ConstraintType::Foreign;
    parseReferences(p, k);
  } else {
    return false;
  }
  return true;
}

// A table or index holds at most 1024K-1 partitions and subpartitions
// together; counts are checked before anything is made for them.
constexpr int64_t kMaxFragments = 1048575;

void checkFragments(DdlParser& p, const PartitioningDef& d) {
  int64_t total = 0;
  for (const auto& part : d.partitions) {
    const auto subs = part.subpartitions.empty() ? std::max<int64_t>(d.subCount, 1)
                                                 : static_cast<int64_t>(part.subpartitions.size());
    total += subs;
    if (total > kMaxFragments) p.fail(14299, "total number of partitions/subpartitions exceeds the maximum limit");
  }
}

}  // namespace

void parseConstraintState(DdlParser& p, ConstraintDef& k) {
  for (;;) {
    if (p.acceptWords("NOT", "DEFERRABLE")) {
      k.deferrable = false;
    } else if (p.acceptWord("DEFERRABLE")) {
      k.deferrable = true;
    } else if (p.acceptWord("INITIALLY")) {
      if (p.acceptWord("DEFERRED")) k.deferred = true;
      else {
        p.expectWord("IMMEDIATE");
        k.deferred = false;
      }
    } else if (p.acceptWord("ENABLE")) {
      k.enabled = true;
    } else if (p.acceptWord("DISABLE")) {
      k.enabled = false;
      k.validated = false;
    } else if (p.acceptWord("VALIDATE")) {
      k.validated = true;
    } else if (p.acceptWord("NOVALIDATE")) {
      k.validated = false;
    } else if (p.acceptWord("RELY")) {
      k.rely = true;
    } else if (p.acceptWord("NORELY")) {
      k.rely = false;
    } else if (p.acceptWords("USING", "INDEX")) {
      p.storageClauses(k.indexStorage);
    } else {
      return;
    }
  }
}

void parseColumnDef(DdlParser& p, ColumnInfo& col, std::vector<ConstraintDef>& constraints, bool* typed) {
  col.name = p.p.parseName();
  if (col.name.empty()) p.fail(904, "invalid identifier");
  // the column list of CREATE TABLE ... AS names columns without types
  bool hasType = !typed || !(p.p.peekOp(",") || p.p.peekOp(")") || p.peekWord("CONSTRAINT") || p.peekWord("PRIMARY") ||
                             p.peekWord("UNIQUE") || p.peekWord("NOT") || p.peekWord("NULL") || p.peekWord("CHECK") ||
                             p.peekWord("REFERENCES") || p.peekWord("DEFAULT"));
  if (typed) *typed = hasType;
  if (hasType) {
    sql::TypeSpec t = p.p.parseType();
    std::string name = col.name;
    col = columnFromType(t);
    col.name = name;
  }
  p.acceptWord("SORT");
  if (p.acceptWord("DEFAULT")) col.defaultText = p.expressionText();
  for (;;) {
    ConstraintDef k;
    if (p.acceptWord("CONSTRAINT")) k.name = p.p.parseName();
    if (!inlineConstraint(p, col, k)) {
      if (!k.name.empty()) p.fail(2253, "constraint specification not allowed here");
      if (p.acceptWord("NULL")) continue;
      return;
    }
    k.columns = {col.name};
    parseConstraintState(p, k);
    if (k.notNull && !k.enabled) col.nullable = true;
    constraints.push_back(std::move(k));
  }
}

bool parseOutOfLineConstraint(DdlParser& p, std::vector<ConstraintDef>& constraints) {
  ConstraintDef k;
  size_t start = p.p.position();
  if (p.acceptWord("CONSTRAINT")) k.name = p.p.parseName();
  if (p.acceptWord("PRIMARY")) {
    p.expectWord("KEY");
    k.type = ConstraintType::Primary;
    k.columns = p.nameList();
  } else if (p.acceptWord("UNIQUE")) {
    k.type = ConstraintType::Unique;
    k.columns = p.nameList();
  } else if (p.acceptWord("CHECK")) {
    k.type = ConstraintType::Check;
    k.condition = checkCondition(p);
  } else if (p.acceptWord("FOREIGN")) {
    p.expectWord("KEY");
    k.type = ConstraintType::Foreign;
    k.columns = p.nameList();
    parseReferences(p, k);
  } else {
    p.p.setPosition(start);
    return false;
  }
  parseConstraintState(p, k);
  constraints.push_back(std::move(k));
  return true;
}

// ( PARTITION [name] [VALUES ...] storage [( SUBPARTITION ... )], ... )
PartitionDef parsePartition(DdlParser& p, bool subpartitioned) {
  PartitionDef part;
  p.expectWord("PARTITION");
  // The name may be left out: what follows is then a clause.
  bool named = !p.p.peekOp(",") && !p.p.peekOp(")") && !p.p.peekOp("(");
  for (const char* clause : {"VALUES", "TABLESPACE", "PCTFREE", "PCTUSED", "INITRANS", "MAXTRANS", "STORAGE",
                             "LOGGING", "NOLOGGING", "COMPRESS", "NOCOMPRESS"})
    named = named && !p.peekWord(clause);
  if (named) part.name = p.p.parseName();
  if (p.acceptWord("VALUES")) {
    if (p.acceptWord("LESS")) p.expectWord("THAN");
    part.highValue = p.parenthesized();
  }
  p.storageClauses(part.storage);
  if (p.p.peekOp("(") && subpartitioned) {
    p.p.expectOp("(");
    do {
      PartitionDef sub;
      p.expectWord("SUBPARTITION");
      sub.name = p.p.parseName();
      if (p.acceptWord("VALUES")) sub.highValue = p.parenthesized();
      p.storageClauses(sub.storage);
      part.subpartitions.push_back(std::move(sub));
    } while (p.p.acceptOp(","));
    p.p.expectOp(")");
  }
  return part;
}

PartitioningDef parsePartitioning(DdlParser& p, bool hashCountAllowed) {
  PartitioningDef d;
  p.expectWord("PARTITION");
  p.expectWord("BY");
  d.type = p.p.parseName();
  if (d.type != "RANGE" && d.type != "LIST" && d.type != "HASH") p.fail(14151, "invalid table partitioning method");
  d.columns = p.nameList();
  if (p.acceptWord("SUBPARTITION")) {
    p.expectWord("BY");
    d.subType = p.p.parseName();
    d.subColumns = p.nameList();
    if (p.acceptWord("SUBPARTITIONS")) {
      d.subCount = p.integer();
      if (d.subCount > kMaxFragments) p.fail(14158, "too many subpartition descriptions");
    }
  }
  if (d.type == "HASH" && p.acceptWord("PARTITIONS")) {
    if (!hashCountAllowed) p.fail(14030, "non-existent partitioning column");
    int64_t n = p.integer();
    if (p.acceptWord("STORE")) {
      p.expectWord("IN");
      p.parenthesized();
    }
    if (n > kMaxFragments) p.fail(14015, "too many partition descriptions");
    if (n * std::max<int64_t>(d.subCount, 1) > kMaxFragments)
      p.fail(14299, "total number of partitions/subpartitions exceeds the maximum limit");
    d.partitions.resize(static_cast<size_t>(std::max<int64_t>(n, 0)));
    return d;
  }
  if (!p.p.peekOp("(")) return d;  // LOCAL index without a list
  p.p.expectOp("(");
  do {
    d.partitions.push_back(parsePartition(p, d.subType != "NONE"));
  } while (p.p.acceptOp(","));
  p.p.expectOp(")");
  checkFragments(p, d);
  return d;
}

}  // namespace tarvik::server::ddl
