#include "editors/resource/resource_scripts.h"

#include <QRegularExpression>

#include "core/script_lines.h"

namespace tarvik::editors {

namespace {

using core::kCrLf;
const QString kNoGroupName = QStringLiteral("Consumer Group Name 을 입력하세요!");
const QString kNoPlanName = QStringLiteral("Resource Plan Name 을 입력하세요!");
const QString kGrantFault = QStringLiteral("Object 권한설정에 문제가 있습니다. 확인하세요!");

// One argument line: the first of a call opens it with "(", the name padded
// so that "=> " stands in the same column on every line.
QString ArgLine(bool first, const QString& name, int width) {
  return (first ? QStringLiteral("           (") : QStringLiteral("            ")) + name.leftJustified(width) +
         QStringLiteral("=> ");
}

void Frame(QStringList& lines, const QString& header) {
  lines << header << QStringLiteral("begin") << QStringLiteral("    sys.dbms_resource_manager.clear_pending_area();")
        << QStringLiteral("    sys.dbms_resource_manager.create_pending_area();");
}

void CloseFrame(QStringList& lines) {
  lines << QStringLiteral("    sys.dbms_resource_manager.submit_pending_area();") << QStringLiteral("end;");
}

// ---- consumer groups ----

constexpr int kGroupWidth = 15;  // "consumer_group" and a blank

void GroupCall(QStringList& lines, const QString& call, const QString& name, const QString& commentArg,
               const QString& comment, const QString& methodArg, const QString& method) {
  lines << QStringLiteral("    sys.dbms_resource_manager.") + call
        << ArgLine(true, QStringLiteral("consumer_group"), kGroupWidth) + PlsqlText(name) + QChar(',')
        << ArgLine(false, commentArg, kGroupWidth) + PlsqlText(comment) + QChar(',')
        << ArgLine(false, methodArg, kGroupWidth) + PlsqlText(method) + QStringLiteral(");");
}

void GrantSwitch(QStringList& lines, const QString& grantee, const QString& group, bool grantOption) {
  lines << QStringLiteral("    sys.dbms_resource_manager_privs.grant_switch_consumer_group")
        << ArgLine(true, QStringLiteral("grantee_name"), kGroupWidth) + PlsqlText(grantee) + QChar(',')
        << ArgLine(false, QStringLiteral("consumer_group"), kGroupWidth) + PlsqlText(group) + QChar(',')
        << ArgLine(false, QStringLiteral("grant_option"), kGroupWidth) +
               (grantOption ? QStringLiteral("TRUE") : QStringLiteral("FALSE")) + QStringLiteral(");");
}

void RevokeSwitch(QStringList& lines, const QString& grantee, const QString& group) {
  lines << QStringLiteral("    sys.dbms_resource_manager_privs.revoke_switch_consumer_group")
        << ArgLine(true, QStringLiteral("revokee_name"), kGroupWidth) + PlsqlText(grantee) + QChar(',')
        << ArgLine(false, QStringLiteral("consumer_group"), kGroupWidth) + PlsqlText(group) + QStringLiteral(");");
}

void InitialGroup(QStringList& lines, const QString& user, const QString& group) {
  lines << QStringLiteral("    sys.dbms_resource_manager.set_initial_consumer_group")
        << ArgLine(true, QStringLiteral("user"), kGroupWidth) + PlsqlText(user) + QChar(',')
        << ArgLine(false, QStringLiteral("consumer_group"), kGroupWidth) + PlsqlText(group) + QStringLiteral(");");
}

// ---- plans ----

constexpr int kCreateWidth = 26;  // "=> " in column 39
constexpr int kUpdateWidth = 30;  // "=> " in column 43

enum class ArgKind { Cpu, Number, Text, Flag };

struct DirectiveArg {
  int col;
  const char* name;
  const char* header;  // the grid's design header, for the notice
  ArgKind kind;
};

const DirectiveArg kDirectiveArgs[] = {
    {3, "cpu_p1", "CPU1", ArgKind::Cpu},
    {4, "cpu_p2", "CPU2", ArgKind::Cpu},
    {5, "cpu_p3", "CPU3", ArgKind::Cpu},
    {6, "cpu_p4", "CPU4", ArgKind::Cpu},
    {7, "cpu_p5", "CPU5", ArgKind::Cpu},
    {8, "cpu_p6", "CPU6", ArgKind::Cpu},
    {9, "cpu_p7", "CPU7", ArgKind::Cpu},
    {10, "cpu_p8", "CPU8", ArgKind::Cpu},
    {kDirActiveSessionPool, "active_sess_pool_p1", "Active Session Pool", ArgKind::Number},
    {kDirQueueing, "queueing_p1", "Queueing", ArgKind::Number},
    {kDirParallelLimit, "parallel_degree_limit_p1", "Parallel Limit", ArgKind::Number},
    {kDirSwitchGroup, "switch_group", "Switch Group", ArgKind::Text},
    {kDirSwitchTime, "switch_time", "Switch Time", ArgKind::Number},
    {kDirSwitchEstimate, "switch_estimate", "Switch Estimate", ArgKind::Flag},
    {kDirMaxEstExecTime, "max_est_exec_time", "Max Est Exec Time", ArgKind::Number},
    {kDirUndoPool, "undo_pool", "Undo Pool", ArgKind::Number},
    {kDirMaxIdleTime, "max_idle_time", "Max Idle Time", ArgKind::Number},
    {kDirMaxIdleBlockerTime, "max_idle_blocker_time", "Max Idle Blocker Time", ArgKind::Number},
    {kDirSwitchTimeInCall, "switch_time_in_call", "Switch Time in Call", ArgKind::Number},
};

QString Cell(const QStringList& cells, int col) { return cells.value(col); }

// A directive row's cells now, and as loaded (none in a row the user added).
QStringList Now(const ScriptRow& row) {
  QStringList cells;
  for (const ScriptField& cell : row.cells) cells << cell.text;
  return cells;
}

QStringList Loaded(const ScriptRow& row) {
  QStringList cells;
  if (row.loaded)
    for (const ScriptField& cell : row.cells) cells << cell.tag;
  return cells;
}

// The leading number of a CPU cell; an empty or non-numeric cell counts 0.
double LeadingNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)"));
  const QRegularExpressionMatch m = number.match(text);
  return m.hasMatch() ? m.captured(0).trimmed().toDouble() : 0;
}

bool IsNumber(const QString& text) {
  static const QRegularExpression number(QStringLiteral("^\\s*[+-]?(\\d+(\\.\\d*)?|\\.\\d+)\\s*$"));
  return number.match(text).hasMatch();
}

bool IsFlag(const QString& text) {
  const QString t = text.trimmed().toUpper();
  return t == QLatin1String("TRUE") || t == QLatin1String("FALSE");
}

// Whether the cell gives its argument: a CPU share other than 0 (a negative
// one goes to the server, which refuses it), any other cell not empty.
bool Given(const DirectiveArg& a, const QString& cell) {
  return a.kind == ArgKind::Cpu ? !cell.isEmpty() && LeadingNumber(cell) != 0 : !cell.isEmpty();
}

QString ArgValue(const DirectiveArg& a, const QString& cell) {
  return a.kind == ArgKind::Text ? PlsqlText(cell) : cell;
}

// The notice for a cell that would stand bare in the block but is not a
// number (or TRUE/FALSE); empty when every cell is fine.
QString CheckCells(const QStringList& cells) {
  for (const DirectiveArg& a : kDirectiveArgs) {
    const QString cell = Cell(cells, a.col);
    if (cell.isEmpty()) continue;
    if (a.kind == ArgKind::Cpu || a.kind == ArgKind::Number) {
      if (!IsNumber(cell)) return QString::fromUtf8(a.header) + QStringLiteral(" 은 숫자로 입력하세요!");
    } else if (a.kind == ArgKind::Flag && !IsFlag(cell)) {
      return QString::fromUtf8(a.header) + QStringLiteral(" 는 TRUE 또는 FALSE 로 입력하세요!");
    }
  }
  return QString();
}

void PlanHead(QStringList& lines, const QString& call) {
  lines << QStringLiteral("    sys.dbms_resource_manager.") + call;
}

void CreateDirective(QStringList& lines, const QString& plan, const QStringList& cells) {
  PlanHead(lines, QStringLiteral("create_plan_directive"));
  lines << ArgLine(true, QStringLiteral("plan"), kCreateWidth) + PlsqlText(plan) + QChar(',')
        << ArgLine(false, QStringLiteral("group_or_subplan"), kCreateWidth) + PlsqlText(Cell(cells, kDirGroup)) +
               QChar(',')
        << ArgLine(false, QStringLiteral("comment"), kCreateWidth) + PlsqlText(Cell(cells, kDirComment));
  for (const DirectiveArg& a : kDirectiveArgs) {
    const QString cell = Cell(cells, a.col);
    if (!Given(a, cell)) continue;
    lines.last() += QChar(',');
    lines << ArgLine(false, QString::fromLatin1(a.name), kCreateWidth) + ArgValue(a, cell);
  }
  lines.last() += QStringLiteral(");");
}

void DeleteDirective(QStringList& lines, const QString& plan, const QString& group) {
  PlanHead(lines, QStringLiteral("delete_plan_directive"));
  lines << ArgLine(true, QStringLiteral("plan"), kCreateWidth) + PlsqlText(plan) + QChar(',')
        << ArgLine(false, QStringLiteral("group_or_subplan"), kCreateWidth) + PlsqlText(group) + QStringLiteral(");");
}

// update_plan_directive with the row's values; with `loaded`, a value the
// user cleared is passed as its reset.
void UpdateDirective(QStringList& lines, const QString& plan, const QStringList& cells, const QStringList* loaded) {
  PlanHead(lines, QStringLiteral("update_plan_directive"));
  lines << ArgLine(true, QStringLiteral("plan"), kCreateWidth) + PlsqlText(plan) + QChar(',')
        << ArgLine(false, QStringLiteral("group_or_subplan"), kCreateWidth) + PlsqlText(Cell(cells, kDirGroup)) +
               QChar(',')
        << ArgLine(false, QStringLiteral("new_comment"), kUpdateWidth) + PlsqlText(Cell(cells, kDirComment));
  for (const DirectiveArg& a : kDirectiveArgs) {
    const QString cell = Cell(cells, a.col);
    QString value;
    if (Given(a, cell)) {
      value = ArgValue(a, cell);
    } else if (loaded && Given(a, Cell(*loaded, a.col))) {
      value = a.kind == ArgKind::Cpu    ? QStringLiteral("0")
              : a.kind == ArgKind::Flag ? QStringLiteral("FALSE")
                                        : QStringLiteral("-1");
    } else {
      continue;
    }
    lines.last() += QChar(',');
    lines << ArgLine(false, QStringLiteral("new_") + QString::fromLatin1(a.name), kUpdateWidth) + value;
  }
  lines.last() += QStringLiteral(");");
}

bool RowEmpty(const QStringList& cells) {
  for (int c = 1; c <= kDirComment; ++c)
    if (!Cell(cells, c).isEmpty()) return false;
  return true;
}

bool RowChanged(const QStringList& cells, const QStringList& loaded) {
  for (int c = 1; c < kDirColumns; ++c)
    if (Cell(cells, c) != Cell(loaded, c)) return true;
  return false;
}

BuiltScript Notice(const QString& notice) { return Refused(notice); }

}  // namespace

QString PlsqlText(const QString& text) {
  QString doubled = text;
  doubled.replace(QChar('\''), QStringLiteral("''"));
  return QChar('\'') + doubled + QChar('\'');
}

BuiltScript BuildCreateConsumerGroupBlock(const ConsumerGroupState& s) {
  if (s.name.isEmpty()) return Notice(kNoGroupName);
  QStringList lines;
  Frame(lines, QStringLiteral("/* Create Consumer Group Script */"));
  GroupCall(lines, QStringLiteral("create_consumer_group"), s.name, QStringLiteral("comment"), s.comment.text,
            QStringLiteral("cpu_mth"), s.cpuMethod.text);
  for (const SwitchGrantRow& row : s.rows) {
    GrantSwitch(lines, row.grantee.text, s.name, row.grantable.ticked());
    InitialGroup(lines, row.grantee.text, s.name);
  }
  CloseFrame(lines);
  return {lines.join(kCrLf), QString()};
}

BuiltScript BuildAlterConsumerGroupBlock(const ConsumerGroupState& s) {
  if (s.name.isEmpty()) return Notice(kNoGroupName);
  QStringList lines;
  Frame(lines, QStringLiteral("/* Create Consumer Group Script */"));
  if (s.cpuMethod.changed() || s.comment.changed())
    GroupCall(lines, QStringLiteral("update_consumer_group"), s.name, QStringLiteral("new_comment"), s.comment.text,
              QStringLiteral("new_cpu_mth"), s.cpuMethod.text);
  for (const SwitchGrantRow& row : s.rows) {
    if (row.hidden) {
      // the grant as loaded is the one taken back
      RevokeSwitch(lines, row.grantee.tag.isEmpty() ? row.grantee.text : row.grantee.tag, s.name);
      continue;
    }
    const bool noGrantee = !row.grantee.filled(), noPrivilege = !row.privilege.filled();
    if (noGrantee && noPrivilege) continue;
    if (noGrantee || noPrivilege) return Notice(kGrantFault);
    if (!row.privilege.tag.isEmpty()) {
      if (row.grantable.changed()) {
        RevokeSwitch(lines, row.grantee.tag, s.name);
        GrantSwitch(lines, row.grantee.tag, s.name, row.grantable.ticked());
      }
    } else {
      GrantSwitch(lines, row.grantee.text, s.name, row.grantable.ticked());
    }
  }
  CloseFrame(lines);
  return {lines.join(kCrLf), QString()};
}

BuiltScript BuildCreatePlanBlock(const ResourcePlanState& s) {
  if (s.name.isEmpty()) return Notice(kNoPlanName);
  for (const ScriptRow& row : s.rows)
    if (QString notice = CheckCells(Now(row)); !notice.isEmpty()) return Notice(notice);
  QStringList lines;
  Frame(lines, QStringLiteral("/* Create Resource Plan Script */"));
  lines << QStringLiteral("    sys.dbms_resource_manager.create_plan")
        << ArgLine(true, QStringLiteral("plan"), kCreateWidth) + PlsqlText(s.name) + QChar(',')
        << ArgLine(false, QStringLiteral("comment"), kCreateWidth) + PlsqlText(s.comment.text) + QChar(',')
        << ArgLine(false, QStringLiteral("cpu_mth"), kCreateWidth) + PlsqlText(s.cpuMethod.text) + QChar(',')
        << ArgLine(false, QStringLiteral("active_sess_pool_mth"), kCreateWidth) + PlsqlText(s.activeSession.text) +
               QChar(',')
        << ArgLine(false, QStringLiteral("parallel_degree_limit_mth"), kCreateWidth) +
               PlsqlText(s.parallelLimit.text) + QChar(',')
        << ArgLine(false, QStringLiteral("queueing_mth"), kCreateWidth) + PlsqlText(s.queueing.text) +
               QStringLiteral(");");
  for (const ScriptRow& row : s.rows) CreateDirective(lines, s.name, Now(row));
  CloseFrame(lines);
  return {lines.join(kCrLf), QString()};
}

BuiltScript BuildAlterPlanBlock(const ResourcePlanState& s) {
  if (s.name.isEmpty()) return Notice(kNoPlanName);
  for (const ScriptRow& row : s.rows)
    if (!row.deleted)
      if (QString notice = CheckCells(Now(row)); !notice.isEmpty()) return Notice(notice);
  QStringList lines;
  Frame(lines, QStringLiteral("/* Create Resource Plan Script */"));
  if (s.comment.changed() || s.cpuMethod.changed() || s.activeSession.changed() || s.parallelLimit.changed() ||
      s.queueing.changed())
    lines << QStringLiteral("    sys.dbms_resource_manager.update_plan")
          << ArgLine(true, QStringLiteral("plan"), kUpdateWidth) + PlsqlText(s.name) + QChar(',')
          << ArgLine(false, QStringLiteral("new_comment"), kUpdateWidth) + PlsqlText(s.comment.text) + QChar(',')
          << ArgLine(false, QStringLiteral("new_cpu_mth"), kUpdateWidth) + PlsqlText(s.cpuMethod.text) + QChar(',')
          << ArgLine(false, QStringLiteral("new_active_sess_pool_mth"), kUpdateWidth) +
                 PlsqlText(s.activeSession.text) + QChar(',')
          << ArgLine(false, QStringLiteral("new_parallel_degree_limit_mth"), kUpdateWidth) +
                 PlsqlText(s.parallelLimit.text) + QChar(',')
          << ArgLine(false, QStringLiteral("new_queueing_mth"), kUpdateWidth) + PlsqlText(s.queueing.text) +
                 QStringLiteral(");");
  for (const ScriptRow& row : s.rows) {
    const QStringList cells = Now(row), loaded = Loaded(row);
    if (Cell(loaded, kDirGroup).isEmpty()) {
      if (!row.deleted && !RowEmpty(cells)) CreateDirective(lines, s.name, cells);
      continue;
    }
    if (row.deleted) {
      DeleteDirective(lines, s.name, Cell(loaded, kDirGroup));
      continue;
    }
    if (!RowChanged(cells, loaded)) continue;
    // update_plan_directive cannot take a switch group back: the directive
    // is made again
    if (Cell(cells, kDirSwitchGroup).isEmpty() && !Cell(loaded, kDirSwitchGroup).isEmpty()) {
      DeleteDirective(lines, s.name, Cell(loaded, kDirGroup));
      CreateDirective(lines, s.name, cells);
      continue;
    }
    UpdateDirective(lines, s.name, cells, &loaded);
  }
  CloseFrame(lines);
  return {lines.join(kCrLf), QString()};
}

}  // namespace tarvik::editors
