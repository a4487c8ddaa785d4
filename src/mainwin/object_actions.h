#pragma once
// The drop question, the Recompile and Query Data statements of the object
// popup (the drop statement is core's DropObjectStatement). Names go
// through QuoteIdent; the owner prefix follows GetOwnerPrefix, so the
// logged-on user's own objects have none.

#include <QString>

namespace tarvik::mainwin {

// The drop question's text.
QString DropObjectQuestion(const QString& type, const QString& owner, const QString& name);
// ALTER <type> <prefix><name> COMPILE; bodies through their declaring
// type with COMPILE BODY.
QString RecompileStatement(const QString& type, const QString& owner, const QString& name);
// SELECT * FROM <prefix><name><link suffix>.
QString QueryDataStatement(const QString& owner, const QString& name, const QString& database);

}  // namespace tarvik::mainwin

namespace tarvik::mainwin {

// A recycle-bin entry's text "OWNER.NAME" as a quoted table or index name.
QString RecycleBinEntryName(const QString& entry);
// The Information query of an entry; owner and name as literals.
QString RecycleBinInformationQuery(const QString& entry, const QString& currentUser,
                                   const QString& link);

}  // namespace tarvik::mainwin
