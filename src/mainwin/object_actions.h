#pragma once
// The statements of the recycle bin's actions.

#include <QString>

namespace tarvik::mainwin {

// A recycle-bin entry's text "OWNER.NAME" as a quoted table or index name.
QString RecycleBinEntryName(const QString& entry);
// The Information query of an entry; owner and name as literals.
QString RecycleBinInformationQuery(const QString& entry, const QString& currentUser,
                                   const QString& link);

}  // namespace tarvik::mainwin
