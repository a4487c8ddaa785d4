#include "core/object_drop.h"

#include <QRegularExpression>
#include <QStringList>

#include "core/object_kinds.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"

namespace tarvik::core {

namespace {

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
  const ObjectKind* kind = FindObjectKind(type);
  if (owner == QLatin1String("PUBLIC") && kind && *kind->publicDropPrivilege)
    return QString::fromLatin1(kind->publicDropPrivilege);
  if (kind && kind->dropPrivilege) return QString::fromLatin1(kind->dropPrivilege);
  return "DROP ANY " + type;
}

QString DropObjectStatement(const QString& type, const QString& owner, const QString& name) {
  const ObjectKind* kind = FindObjectKind(type);
  const DropBy drop = kind ? kind->drop : DropBy::Statement;
  const QString call = kind ? QString::fromLatin1(kind->dropCall) : QString();
  switch (drop) {
    case DropBy::JobNumber:
      return "begin sys.dbms_job.remove(" + JobNumber(name) + "); end;";
    case DropBy::Scheduler:
      return SchedulerCall(call, PackageName(owner, name));
    case DropBy::SchedulerNoOwner:
      return SchedulerCall(call, PackageName({}, name));
    case DropBy::Queue: {
      const QString queue = PackageName(owner, name);
      return "begin sys.dbms_aqadm.stop_queue(" + queue + "); sys.dbms_aqadm.drop_queue(" + queue + "); end;";
    }
    case DropBy::PendingArea:
      return PendingAreaCall(call, QString::fromLatin1(kind->dropArgument), name);
    case DropBy::Statement:
    case DropBy::NoSchema:
      break;
  }
  // A public synonym or link needs PUBLIC, or a private one of the same
  // name in the current schema would be dropped instead.
  if (owner == QLatin1String("PUBLIC")) return "DROP PUBLIC " + type + ' ' + QuoteIdent(name);
  if (drop == DropBy::NoSchema) return "DROP " + type + ' ' + QuoteIdent(name);
  return "DROP " + type + ' ' + GetOwnerPrefix(owner) + QuoteIdent(name);
}

}  // namespace tarvik::core
