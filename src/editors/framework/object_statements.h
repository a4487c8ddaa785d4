#pragma once
// The statements and questions of the object popup's actions, for the
// browser's node popup and for the object lists (Drop runs core's
// DropObjectStatement). Names taken from the
// dictionary go through QuoteIdent; the owner prefix is GetOwnerPrefix's.

#include <QString>

namespace tarvik::editors {

// The browser's drop question: Drop <type> "<prefix><name>". and "Are you sure?".
QString BrowserDropQuestion(const QString& type, const QString& owner, const QString& name);
// The object lists' drop question: Drop <type> <prefix><name><suffix> and "Are you sure?".
QString ListDropQuestion(const QString& type, const QString& owner, const QString& name,
                         const QString& linkSuffix);

// ALTER <type> <prefix><name><suffix> COMPILE; bodies through their
// declaring type with COMPILE BODY.
QString RecompileStatement(const QString& type, const QString& owner, const QString& name,
                           const QString& linkSuffix = QString());

// The browser's Query Data: SELECT * FROM <prefix><name><suffix>.
QString QueryDataStatement(const QString& owner, const QString& name, const QString& database);
// The object lists' Data: SELECT * on one line, FROM <prefix><name><suffix> on the next.
QString ListDataStatement(const QString& owner, const QString& name, const QString& database);

// The status read after a recompile from an object list: the object of
// that owner, name and type in ALL_OBJECTS of the database.
QString RecompiledStatusQuery(const QString& owner, const QString& name, const QString& type,
                              const QString& linkSuffix);

}  // namespace tarvik::editors
