#include "mainwin/object_actions.h"

#include "core/texthelpers.h"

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
