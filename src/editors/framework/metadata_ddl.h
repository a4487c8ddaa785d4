#pragma once
// The server's own DDL of an object (DBMS_METADATA.GET_DDL) in the value
// viewer. Editors reach it through their toolbar key "ddl", which they hide
// at load.

#include <QString>

namespace tarvik::editors {

// Reads the DDL into ValueEditorText and shows the viewer modally. Types
// without a schema (DIRECTORY, CONTEXT, TABLESPACE, PROFILE, ROLE, USER)
// are asked without the owner. A failure goes to the error box and shows
// no viewer; ValueEditorText then keeps what it held.
void GetMetadataDdl(const QString& name, const QString& objectType, const QString& owner);

// The name dbms_metadata.get_ddl knows a request type by ("PACKAGE BODY"
// is "PACKAGE_BODY"); the type itself when the names agree.
QString MetadataObjectType(const QString& objectType);
// True when the type is asked without an owner.
bool MetadataTypeHasNoOwner(const QString& objectType);
// The statement for a type: three binds (type, name, owner) or two.
QString MetadataDdlQuery(const QString& objectType);

}  // namespace tarvik::editors
