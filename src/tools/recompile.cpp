#include "tools/recompile.h"

#include <QStringList>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/ui_services.h"

namespace tarvik::tools {

QString RecompileBlock() {
  // Names are quoted in the dynamic statement, so a lower-case or odd name
  // compiles too; bodies compile through their declaring type.
  static const QStringList lines = {
      QStringLiteral("declare"),
      QStringLiteral("    v_Object_Owner varchar2(30); "),
      QStringLiteral("    v_Object_Name  varchar2(30); "),
      QStringLiteral("    v_Object_Type  varchar2(30); "),
      QStringLiteral("    v_Status       varchar2(30); "),
      QStringLiteral("    v_Target       varchar2(200); "),
      QStringLiteral("begin "),
      QStringLiteral("    v_Object_Owner := :P_OWNER; "),
      QStringLiteral("    v_Object_Name := :P_NAME; "),
      QStringLiteral("    v_Object_Type := :P_TYPE; "),
      QStringLiteral("    begin "),
      QStringLiteral("        SELECT STATUS INTO v_Status "),
      QStringLiteral("            FROM   ALL_OBJECTS "),
      QStringLiteral("            WHERE  OWNER = v_Object_Owner "),
      QStringLiteral("            AND    OBJECT_NAME = v_Object_Name "),
      QStringLiteral("            AND    OBJECT_TYPE = v_Object_Type; "),
      QStringLiteral("        if v_Status = 'INVALID' then "),
      QStringLiteral("            v_Target := '\"' || replace(v_Object_Owner, '\"', '\"\"') || '\".\"' || "
                     "replace(v_Object_Name, '\"', '\"\"') || '\"'; "),
      QStringLiteral("            if v_Object_Type in ('PACKAGE BODY', 'TYPE BODY') then "),
      QStringLiteral("                EXECUTE IMMEDIATE 'ALTER ' || substr(v_Object_Type, 1, "
                     "instr(v_Object_Type, ' ') - 1) || ' ' || v_Target || ' COMPILE BODY'; "),
      QStringLiteral("            else "),
      QStringLiteral("                EXECUTE IMMEDIATE 'ALTER ' || v_Object_Type ||  ' ' || v_Target || ' COMPILE'; "),
      QStringLiteral("            end if; "),
      QStringLiteral("            SELECT STATUS INTO v_Status "),
      QStringLiteral("                FROM   ALL_OBJECTS "),
      QStringLiteral("                WHERE  OWNER = v_Object_Owner "),
      QStringLiteral("                AND    OBJECT_NAME = v_Object_Name "),
      QStringLiteral("                AND    OBJECT_TYPE = v_Object_Type; "),
      QStringLiteral("        end if;"),
      QStringLiteral("    exception "),
      QStringLiteral("        when OTHERS then "),
      QStringLiteral("            v_Status := 'INVALID'; "),
      QStringLiteral("    end; "),
      QStringLiteral("    :P_STATUS := v_Status; "),
      QStringLiteral("end;"),
  };
  return lines.join(QStringLiteral("\r\n"));
}

QString StatusIconKey(const QString& objectType, bool invalid) {
  QString key = objectType.toLower().replace(QChar(' '), QChar('_'));
  if (invalid) key += QStringLiteral("_error");
  if (!ui::ImageList1().has(key)) key = invalid ? QStringLiteral("object_error") : QStringLiteral("object");
  return key;
}

void RecompileListedObjects(ui::ListView* list) {
  ui::HourglassGuard wait;
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Command command;
    command.setActiveConnection(*core::MainConnection);
    command.setCommandType(ado::adCmdText);
    command.setCommandText(RecompileBlock());
    auto& params = command.Parameters();
    params.Append(command.CreateParameter(QStringLiteral("P_OWNER"), ado::adVarChar, ado::adParamInput, 255, QString()));
    params.Append(command.CreateParameter(QStringLiteral("P_NAME"), ado::adVarChar, ado::adParamInput, 255, QString()));
    params.Append(command.CreateParameter(QStringLiteral("P_TYPE"), ado::adVarChar, ado::adParamInput, 255, QString()));
    params.Append(command.CreateParameter(QStringLiteral("P_STATUS"), ado::adVarChar, ado::adParamOutput, 255));
    const int count = list->count();
    for (int i = 1; i <= count; ++i) {
      ui::ListItem* item = list->itemAt(i);
      const QString text = item->text();
      const int dot = text.indexOf(QChar('.'));
      params.Item(0).setValue(dot < 0 ? text : text.left(dot));
      params.Item(1).setValue(dot < 0 ? QString() : text.mid(dot + 1));
      params.Item(2).setValue(item->tag());
      command.Execute();
      const bool invalid = params.Item(3).Value().toString() == QLatin1String("INVALID");
      item->setSmallIcon(StatusIconKey(item->tag(), invalid));
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::tools
