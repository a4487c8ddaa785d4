#pragma once
// Node kinds of the object browser: their Tags, the key classes that keep
// keys of different levels apart, and what a right press on a node writes
// into the editor request.

#include <QString>
#include <QStringList>

#include <cstddef>
#include <string>

#include "server/api.h"

namespace tarvik::mainwin {

// Tags, compared exactly.
inline const QString kTagDatabase = QStringLiteral("D");
inline const QString kTagUser = QStringLiteral("U");
inline const QString kTagSystemObject = QStringLiteral("SU");
inline const QString kTagRecycleBinDba = QStringLiteral("RD");
inline const QString kTagRecycleBinUser = QStringLiteral("RU");
inline const QString kTagObjectType = QStringLiteral("T");
inline const QString kTagSystemType = QStringLiteral("ST");
inline const QString kTagSystemItem = QStringLiteral("SO");
inline const QString kTagRecycleBinEntry = QStringLiteral("RO");
inline const QString kTagObject = QStringLiteral("O");
inline const QString kTagColumn = QStringLiteral("C");
inline const QString kTagSubprogram = QStringLiteral("CP");
inline const QString kTagPlaceholder = QStringLiteral("X");

// A user named TABLESPACE has the key of the Tablespace folder, a database
// link named like a type the key of that type folder: keys are unique only
// within the level they belong to.
enum class KeyClass { Root, UserLevel, Folder, Object, Child, Placeholder };
inline constexpr size_t kKeyClassCount = 6;
KeyClass KeyClassOfTag(const QString& tag);

// The placeholder's key for a parent key.
inline QString PlaceholderKey(const QString& parentKey) { return QStringLiteral("X") + parentKey; }

// A node's key without its database segment and the backslash after it;
// the root's text and key have the same length.
QString KeyRest(const QString& key, int rootLength);

// The last backslash-separated segment of a key (a subprogram's overload).
QString LastKeySegment(const QString& key);

// A whole NUMBER's text as the editors write an object's number (plain
// digits, never "1e+05"), from the server's decimal text: up to 15 digits,
// held exactly by a double. Null otherwise, and the caller converts the
// value.
QString PlainWholeNumber(const std::string& decimal);
// Whether PlainWholeNumber gives the decimal text as it is.
bool IsPlainWholeNumber(const std::string& decimal);

// The text a value's variant gives (QVariant::toString), made without the
// variant where that is plain: a text (or date, timestamp, interval) as it
// is, a whole number of up to 15 digits not ending in 0 in its digits
// (through a double it reads the same; 100000 would read "1e+05"). Null
// for NULL and any other value: the caller converts those.
QString PlainValueText(const server::Value& value);

// What a right press writes into the editor request. `up` holds the texts
// of the node (index 0) and its ancestors up to the root.
struct RequestFill {
  bool dispatch = false;  // false: the Tag has no popup, nothing is written
  QString database, owner, type, name;
  bool setObjectId = false;
  QString objectId;
  bool setSubprogram = false;
  QString subprogram, overload;
};
RequestFill RequestFillFor(const QString& tag, const QStringList& up, const QString& key,
                           const QString& parentKey);

}  // namespace tarvik::mainwin
