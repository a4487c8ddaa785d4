#pragma once
// The References and Referenced-by lists of an editor: what the object
// depends on and what depends on it (with the synonyms that point to it),
// read from the dictionary of the editor's database. Items carry the
// object's NodeKey, "OWNER.NAME" with the link suffix of the database they
// belong to, the type as Tag and the type's picture (its "_error" form when
// invalid), so the object popup can act on them.

#include <QString>

namespace tarvik::ui {
class ListView;
}

namespace tarvik::editors {

// Fills the References list: the DBA_ views, and when they fail, silently,
// the ALL_ views; a failure of those shows a plain box. For a TABLE the
// parents of its foreign keys come first among the other owners' objects.
void ShowReferences(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                    const QString& database);
// Fills the Referenced-by list; the query is tried twice, and only the
// second failure shows a plain box.
void ShowReferencedBy(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                      const QString& database);

// The four loaders: true when the list was filled to the end. Items added
// before a failure stay.
bool LoadReferencedBy(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                      const QString& database);
bool LoadReferencedByRetry(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                           const QString& database);
bool LoadReferencesDba(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                       const QString& database);
bool LoadReferencesAll(ui::ListView* list, const QString& owner, const QString& type, const QString& name,
                       const QString& database);

// The queries, lines joined by CR LF.
QString ReferencedByQuery(const QString& linkSuffix);
QString ReferencesQuery(bool dba, bool table, const QString& linkSuffix);

}  // namespace tarvik::editors
