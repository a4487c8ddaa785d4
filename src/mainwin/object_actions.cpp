#include "mainwin/object_actions.h"

#include "core/texthelpers.h"

namespace tarvik::mainwin {

namespace {

QString Qualified(const QString& owner, const QString& name) {
  return core::GetOwnerPrefix(owner) + core::QuoteIdent(name);
}

}  // namespace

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

namespace tarvik::mainwin {

QString RecycleBinEntryName(const QString& entry) {
  const int dot = entry.indexOf('.');
  if (dot < 0) return core::QuoteIdent(entry);
  return core::QuoteIdent(entry.left(dot)) + '.' + core::QuoteIdent(entry.mid(dot + 1));
}

QString RecycleBinInformationQuery(const QString& entry, const QString& currentUser,
                                   const QString& link) {
  const int dot = entry.indexOf('.');
  const QString owner = dot < 0 ? entry : entry.left(dot);
  const QString name = dot < 0 ? QString() : entry.mid(dot + 1);
  if (owner != currentUser)
    return "SELECT * \r\nFROM   DBA_RECYCLEBIN" + link + " \r\nWHERE  OWNER = " +
           core::QuoteLiteral(owner) + " \r\nAND    ORIGINAL_NAME = " + core::QuoteLiteral(name) +
           ' ';
  return "SELECT * \r\nFROM   USER_RECYCLEBIN" + link +
         " \r\nWHERE  ORIGINAL_NAME = " + core::QuoteLiteral(name) + ' ';
}

}  // namespace tarvik::mainwin
