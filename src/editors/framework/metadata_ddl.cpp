#include "editors/framework/metadata_ddl.h"

#include "core/frmedit.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/object_kinds.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "platform/ado/recordset.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

bool MetadataTypeHasNoOwner(const QString& objectType) {
  const core::ObjectKind* kind = core::FindObjectKind(objectType);
  return kind && kind->metadataNoOwner;
}

QString MetadataObjectType(const QString& objectType) {
  const core::ObjectKind* kind = core::FindObjectKind(objectType);
  return kind && *kind->metadataType ? QString::fromLatin1(kind->metadataType) : objectType;
}

QString MetadataDdlQuery(const QString& objectType) {
  return MetadataTypeHasNoOwner(objectType) ? QStringLiteral("SELECT dbms_metadata.get_ddl(:P_TYPE, :P_NAME) FROM DUAL")
                                            : QStringLiteral(
                                                  "SELECT dbms_metadata.get_ddl(:P_TYPE, :P_NAME, :P_OWNER) FROM DUAL");
}

void GetMetadataDdl(const QString& name, const QString& objectType, const QString& owner) {
  QString ddl, failure;
  {
    ui::HourglassGuard hourglass;
    ado::Recordset rs;
    try {
      core::TextBinds binds{{"P_TYPE", MetadataObjectType(objectType)}, {"P_NAME", name}};
      if (!MetadataTypeHasNoOwner(objectType)) binds.push_back({"P_OWNER", owner});
      rs = core::RunBoundQuery(MetadataDdlQuery(objectType), binds);
      ddl = core::FieldText(rs.Fields(0));  // no row fails here
      rs.Close();
    } catch (const std::exception& e) {
      core::CloseQuietly(rs);
      failure = core::ErrorDescription(e);
    }
  }
  if (!failure.isNull()) {
    core::ShowErrorBox(failure);
    return;
  }
  core::ValueEditorText = ddl;
  core::frmEdit viewer;
  viewer.exec();
}

}  // namespace tarvik::editors
