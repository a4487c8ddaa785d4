// ALTER TABLE read into its tree: one action (ADD, MODIFY, RENAME, DROP or
// physical attributes) and what it applies to.

#include "server/ddl/alter_table.h"
#include "server/ddl/statements.h"
#include "server/ddl/table_def.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// Reads `each` once, or for every item of a parenthesized list.
template <typename F>
void oneOrList(DdlParser& p, F each) {
  if (p.p.acceptOp("(")) {
    do {
      each();
    } while (p.p.acceptOp(","));
    p.p.expectOp(")");
  } else {
    each();
  }
}

void parseAdd(DdlParser& p, AlterTable& t) {
  t.action = AlterTable::Action::Add;
  oneOrList(p, [&] {
    if (parseOutOfLineConstraint(p, t.addConstraints)) return;
    ColumnInfo col;
    parseColumnDef(p, col, t.addConstraints);
    t.addColumns.push_back(std::move(col));
  });
}

ColumnChange parseColumnChange(DdlParser& p) {
  ColumnChange ch;
  ch.name = p.p.parseName();
  if (!p.peekWord("DEFAULT") && !p.peekWord("NOT") && !p.peekWord("NULL") && !p.peekWord("CONSTRAINT"))
    ch.type = p.p.parseType();
  if (p.acceptWord("DEFAULT")) ch.defaultText = p.expressionText();
  if (p.acceptWord("CONSTRAINT")) ch.notNull.name = p.p.parseName();
  if (p.acceptWords("NOT", "NULL")) {
    ch.nullity = ColumnChange::Nullity::NotNull;
    ch.notNull.type = ConstraintType::Check;
    ch.notNull.notNull = true;
    parseConstraintState(p, ch.notNull);
  } else if (p.acceptWord("NULL")) {
    ch.nullity = ColumnChange::Nullity::Null;
  }
  return ch;
}

void parseModify(DdlParser& p, AlterTable& t) {
  if (p.acceptWord("CONSTRAINT")) {
    t.action = AlterTable::Action::ModifyConstraint;
    t.name = p.p.parseName();
    parseConstraintState(p, t.state);
    return;
  }
  t.action = AlterTable::Action::ModifyColumns;
  oneOrList(p, [&] { t.changes.push_back(parseColumnChange(p)); });
}

void parseRename(DdlParser& p, AlterTable& t) {
  if (p.acceptWord("COLUMN")) t.action = AlterTable::Action::RenameColumn;
  else if (p.acceptWord("CONSTRAINT")) t.action = AlterTable::Action::RenameConstraint;
  else t.action = AlterTable::Action::RenameTable;
  if (t.action != AlterTable::Action::RenameTable) t.name = p.p.parseName();
  p.expectWord("TO");
  if (t.action != AlterTable::Action::RenameTable) {
    t.newName = p.p.parseName();
    return;
  }
  auto to = p.p.parseQualifiedName();
  if (to.size() > 1) p.fail(14047, "ALTER TABLE|INDEX RENAME may not be combined with other operations");
  t.newName = to[0];
}

void parseDrop(DdlParser& p, AlterTable& t) {
  if (p.acceptWord("CONSTRAINT")) {
    t.action = AlterTable::Action::DropConstraint;
    t.name = p.p.parseName();
    t.cascade = p.acceptWord("CASCADE");
  } else if (p.acceptWord("PRIMARY")) {
    p.expectWord("KEY");
    t.action = AlterTable::Action::DropPrimaryKey;
    t.cascade = p.acceptWord("CASCADE");
  } else {
    t.action = AlterTable::Action::DropColumns;
    p.acceptWord("COLUMN");
    oneOrList(p, [&] { t.dropColumns.push_back(p.p.parseName()); });
    if (p.acceptWord("CASCADE")) {
      p.expectWord("CONSTRAINTS");
      t.cascade = true;
    }
  }
}

// ENABLE|DISABLE [VALIDATE|NOVALIDATE] CONSTRAINT c: the short form of
// MODIFY CONSTRAINT c with the same state.
bool parseConstraintSwitch(DdlParser& p, AlterTable& t) {
  if (!p.peekWord("ENABLE") && !p.peekWord("DISABLE")) return false;
  const size_t at = p.peekWord("VALIDATE", 1) || p.peekWord("NOVALIDATE", 1) ? 2 : 1;
  if (!p.peekWord("CONSTRAINT", at)) return false;
  t.action = AlterTable::Action::ModifyConstraint;
  parseConstraintState(p, t.state);
  p.expectWord("CONSTRAINT");
  t.name = p.p.parseName();
  return true;
}

void parseAttributes(DdlParser& p, AlterTable& t) {
  t.action = AlterTable::Action::Attributes;
  bool any = false;
  for (;;) {
    if (p.storageClause(t.storage)) {
      any = true;
    } else if ((p.peekWord("ENABLE") || p.peekWord("DISABLE")) && p.peekWord("ROW", 1)) {
      t.rowMovement = p.peekWord("ENABLE");
      p.p.next();
      p.p.next();
      p.expectWord("MOVEMENT");
      any = true;
    } else {
      break;
    }
  }
  if (!any || t.storage.tablespace) p.fail(1735, "invalid ALTER TABLE option");
}

}  // namespace

std::unique_ptr<AlterTable> parseAlterTable(DdlParser& p) {
  auto t = std::make_unique<AlterTable>();
  t->table = p.name();
  if (parsePartitionChange(p, *t)) {
    p.end();
    return t;
  }
  if (p.acceptWord("ADD")) parseAdd(p, *t);
  else if (p.acceptWord("MODIFY")) parseModify(p, *t);
  else if (p.acceptWord("RENAME")) parseRename(p, *t);
  else if (p.acceptWord("DROP")) parseDrop(p, *t);
  else if (!parseConstraintSwitch(p, *t)) parseAttributes(p, *t);
  p.end();
  return t;
}

}  // namespace tarvik::server::ddl
