#include "core/object_drop.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/runtime_error.h"
#include "core/texthelpers.h"

namespace tarvik::core {

namespace {

bool OneOf(const QString& type, std::initializer_list<const char*> kinds) {
  for (const char* kind : kinds)
    if (type == QLatin1String(kind)) return true;
  return false;
}

// A scheduler or queue name as its package reads it: the quoted form of
// each part, inside an SQL literal.
QString PackageName(const QString& owner, const QString& name) {
  const QString qualified = owner.isEmpty() ? QuoteIdent(name) : QuoteIdent(owner) + '.' + QuoteIdent(name);
  return QuoteLiteral(qualified);
}

QString JobNumber(const QString& name) {
  static const QRegularExpression pattern(QStringLiteral("^Job #(\\d+)$"));
  const QRegularExpressionMatch match = pattern.match(name);
  if (!match.hasMatch()) throw RuntimeError(ErrInvalidCall);
  return match.captured(1);
}

QString SchedulerCall(const QString& procedure, const QString& argument) {
  return "begin sys.dbms_scheduler." + procedure + '(' + argument + "); end;";
}

// The resource manager changes everything through a pending area.
QString PendingAreaCall(const QString& procedure, const QString& argument, const QString& name) {
  const QString crlf = QStringLiteral("\r\n");
  return "begin" + crlf + "    sys.dbms_resource_manager.clear_pending_area();" + crlf +
         "    sys.dbms_resource_manager.create_pending_area();" + crlf + "    sys.dbms_resource_manager." +
         procedure + crlf + "           (" + argument + " => " + QuoteLiteral(name) + ");" + crlf +
         "    sys.dbms_resource_manager.submit_pending_area();" + crlf + "end;";
}

}  // namespace

QString DropPrivilege(const QString& type, const QString& owner) {
  if (owner == QLatin1String("PUBLIC")) {
    if (type == QLatin1String("SYNONYM")) return QStringLiteral("DROP PUBLIC SYNONYM");
    if (type == QLatin1String("DATABASE LINK")) return QStringLiteral("DROP PUBLIC DATABASE LINK");
  }
  if (OneOf(type, {"PROCEDURE", "FUNCTION", "PACKAGE", "PACKAGE BODY", "JAVA SOURCE", "JAVA CLASS",
                   "JAVA RESOURCE"}))
    return QStringLiteral("DROP ANY PROCEDURE");
  if (OneOf(type, {"TYPE", "TYPE BODY"})) return QStringLiteral("DROP ANY TYPE");
  if (type == QLatin1String("TABLESPACE")) return QStringLiteral("DROP TABLESPACE");
  if (type == QLatin1String("PROFILE")) return QStringLiteral("DROP PROFILE");
  if (type == QLatin1String("ROLE")) return QStringLiteral("DROP ANY ROLE");
  if (OneOf(type, {"DATABASE LINK", "JOB QUEUE", "JOB", "PROGRAM", "SCHEDULE", "WINDOW", "WINDOW GROUP",
                   "JOB CLASS", "QUEUE", "CONSUMER GROUP", "RESOURCE PLAN"}))
    return QString();
  return "DROP ANY " + type;
}

QString DropObjectStatement(const QString& type, const QString& owner, const QString& name) {
  if (type == QLatin1String("JOB QUEUE")) return "begin sys.dbms_job.remove(" + JobNumber(name) + "); end;";
  if (type == QLatin1String("JOB")) return SchedulerCall(QStringLiteral("drop_job"), PackageName(owner, name));
  if (type == QLatin1String("PROGRAM"))
    return SchedulerCall(QStringLiteral("drop_program"), PackageName(owner, name));
  if (type == QLatin1String("SCHEDULE"))
    return SchedulerCall(QStringLiteral("drop_schedule"), PackageName(owner, name));
  if (type == QLatin1String("WINDOW")) return SchedulerCall(QStringLiteral("drop_window"), PackageName({}, name));
  if (type == QLatin1String("WINDOW GROUP"))
    return SchedulerCall(QStringLiteral("drop_window_group"), PackageName({}, name));
  if (type == QLatin1String("JOB CLASS"))
    return SchedulerCall(QStringLiteral("drop_job_class"), PackageName({}, name));
  if (type == QLatin1String("QUEUE")) {
    const QString queue = PackageName(owner, name);
    return "begin sys.dbms_aqadm.stop_queue(" + queue + "); sys.dbms_aqadm.drop_queue(" + queue + "); end;";
  }
  if (type == QLatin1String("CONSUMER GROUP"))
    return PendingAreaCall(QStringLiteral("delete_consumer_group"), QStringLiteral("consumer_group"), name);
  if (type == QLatin1String("RESOURCE PLAN"))
    return PendingAreaCall(QStringLiteral("delete_plan"), QStringLiteral("plan"), name);
  // A public synonym or link needs PUBLIC, or a private one of the same
  // name in the current schema would be dropped instead.
  if (owner == QLatin1String("PUBLIC")) return "DROP PUBLIC " + type + ' ' + QuoteIdent(name);
  if (OneOf(type, {"DIRECTORY", "CONTEXT"})) return "DROP " + type + ' ' + QuoteIdent(name);
  return "DROP " + type + ' ' + GetOwnerPrefix(owner) + QuoteIdent(name);
}

}  // namespace tarvik::core
