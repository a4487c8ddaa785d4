#include "editors/framework/object_statements.h"

#include "core/texthelpers.h"

namespace tarvik::editors {

namespace {

QString Qualified(const QString& owner, const QString& name) {
  return core::GetOwnerPrefix(owner) + core::QuoteIdent(name);
}

}  // namespace

QString BrowserDropQuestion(const QString& type, const QString& owner, const QString& name) {
  return "Drop " + type.toLower() + " \"" + core::GetOwnerPrefix(owner) + name + "\".     \r\nAre you sure?";
}

QString ListDropQuestion(const QString& type, const QString& owner, const QString& name,
                         const QString& linkSuffix) {
  return "Drop " + type.toLower() + ' ' + core::GetOwnerPrefix(owner) + name + linkSuffix + "\rAre you sure?";
}

QString RecompileStatement(const QString& type, const QString& owner, const QString& name,
                           const QString& linkSuffix) {
  const QString target = Qualified(owner, name) + linkSuffix;
  if (type == QLatin1String("PACKAGE BODY")) return "ALTER PACKAGE " + target + " COMPILE BODY";
  if (type == QLatin1String("TYPE BODY")) return "ALTER TYPE " + target + " COMPILE BODY";
  return "ALTER " + type + ' ' + target + " COMPILE ";
}

QString QueryDataStatement(const QString& owner, const QString& name, const QString& database) {
  return "SELECT * FROM " + Qualified(owner, name) + core::GetLinkSuffix(database);
}

QString ListDataStatement(const QString& owner, const QString& name, const QString& database) {
  return "SELECT * \rFROM " + Qualified(owner, name) + core::GetLinkSuffix(database);
}

QString RecompiledStatusQuery(const QString& owner, const QString& name, const QString& type,
                              const QString& linkSuffix) {
  return "SELECT STATUS FROM   ALL_OBJECTS" + linkSuffix + " WHERE  OWNER       = '" +
         core::EscapeLiteral(owner) + "' AND    OBJECT_NAME = '" + core::EscapeLiteral(name) +
         "' AND    OBJECT_TYPE = '" + core::EscapeLiteral(type) + "' ";
}

}  // namespace tarvik::editors
