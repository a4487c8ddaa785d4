#include "mainwin/object_actions.h"

#include "core/texthelpers.h"

namespace tarvik::mainwin {

namespace {

QString Qualified(const QString& owner, const QString& name) {
  return core::GetOwnerPrefix(owner) + core::QuoteIdent(name);
}

}  // namespace

QString DropObjectStatement(const QString& type, const QString& owner, const QString& name) {
  // A public synonym or link needs PUBLIC, or a private one of the same
  // name in the current schema would be dropped instead.
  const QString pub = owner == QLatin1String("PUBLIC") ? QStringLiteral("PUBLIC ") : QString();
  return "DROP " + pub + type + ' ' + Qualified(owner, name);
}

QString DropObjectQuestion(const QString& type, const QString& owner, const QString& name) {
  return "Drop " + type.toLower() + " \"" + core::GetOwnerPrefix(owner) + name +
         "\".     \r\nAre you sure?";
}

QString RecompileStatement(const QString& type, const QString& owner, const QString& name) {
  if (type == QLatin1String("PACKAGE BODY"))
    return "ALTER PACKAGE " + Qualified(owner, name) + " COMPILE BODY";
  if (type == QLatin1String("TYPE BODY"))
    return "ALTER TYPE " + Qualified(owner, name) + " COMPILE BODY";
  return "ALTER " + type + ' ' + Qualified(owner, name) + " COMPILE ";
}

QString QueryDataStatement(const QString& owner, const QString& name, const QString& database) {
  return "SELECT * FROM " + Qualified(owner, name) + core::GetLinkSuffix(database);
}

}  // namespace tarvik::mainwin
