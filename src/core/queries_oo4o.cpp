// The query helpers over OO4O databases.
#include "core/messages.h"
#include "core/queries.h"
#include "core/runtime_error.h"
#include "platform/oo4o/oo4o.h"
#include "platform/win/varianttext.h"

namespace tarvik::core {

QString QueryScalarOO4O(const QString& sql, oo4o::OraDatabase* database) {
  if (!database) return QString();
  std::shared_ptr<oo4o::OraDynaset> dynaset;
  try {
    dynaset = database->CreateDynaset(sql, 0);
    QString result;
    if (!dynaset->Eof()) {
      oo4o::OraField& field = dynaset->Fields(0);
      if (!field.IsNull()) result = win::VariantText(field.Value());
    }
    dynaset->Close();
    return result;
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
    if (dynaset) {
      try {
        dynaset->Close();
      } catch (...) {
      }
    }
    return QString();
  }
}

void SetModuleOO4O(oo4o::OraDatabase* database, const QString& module, const QString& action) {
  if (!database) throw RuntimeError(ErrObjectNotSet);
  database->Parameters().Add(QStringLiteral("P_MODUL"), module, oo4o::ORAPARM_INPUT, oo4o::ORATYPE_VARCHAR2);
  database->Parameters().Add(QStringLiteral("P_ACTION"), action, oo4o::ORAPARM_INPUT, oo4o::ORATYPE_VARCHAR2);
  database->ExecuteSQL(QStringLiteral("begin SYS.DBMS_APPLICATION_INFO.SET_MODULE(:P_MODUL, :P_ACTION); end;"));
  database->Parameters().Remove(QStringLiteral("P_MODUL"));
  database->Parameters().Remove(QStringLiteral("P_ACTION"));
}

}  // namespace tarvik::core
