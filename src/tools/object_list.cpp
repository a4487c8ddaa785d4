#include "tools/object_list.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ado/command.h"
#include "platform/ado/recordset.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"

namespace tarvik::tools {

void AddRecompileToolbar(ui::Toolbar* toolbar) {
  toolbar->addPlaceholder(QStringLiteral("gap1"), 240);
  toolbar->addButton(QStringLiteral("refresh"), QStringLiteral("refresh"), ui::tbrDefault, QStringLiteral("refresh"));
  toolbar->addButton(QStringLiteral("apply"), QStringLiteral("apply"), ui::tbrDefault, QStringLiteral("all recompile"));
  toolbar->setButtonEnabled(QStringLiteral("apply"), false);
  toolbar->addPlaceholder(QStringLiteral("gap2"), 240);
  toolbar->addButton(QStringLiteral("close"), QStringLiteral("close"), ui::tbrDefault, QStringLiteral("close"));
}

void FillObjectList(ado::Command& command, ui::ListView* list, ui::Toolbar* toolbar, bool statusColumn) {
  try {
    if (!core::MainConnection) throw core::RuntimeError(core::ErrObjectNotSet);
    ado::Recordset rs = command.Execute();
    // Each field found once, by name.
    auto& owner = rs.Fields(QStringLiteral("OWNER"));
    auto& id = rs.Fields(QStringLiteral("OBJECT_ID"));
    auto& name = rs.Fields(QStringLiteral("OBJECT_NAME"));
    auto& type = rs.Fields(QStringLiteral("OBJECT_TYPE"));
    ado::Field* status = statusColumn ? &rs.Fields(QStringLiteral("STATUS")) : nullptr;
    while (!rs.Eof()) {
      const QString objectType = type.Text();
      ui::ListItem* item =
          list->add(core::MainDatabaseName + QChar('\\') + id.Text(), owner.Text() + QChar('.') + name.Text());
      item->setTag(objectType);
      const bool invalid = !status || status->Text() == QLatin1String("INVALID");
      QString key = objectType.toLower().replace(QChar(' '), QChar('_'));
      if (invalid) key += QStringLiteral("_error");
      item->setSmallIcon(ui::ImageList1().has(key) ? key : QStringLiteral("object_error"));
      rs.MoveNext();
    }
    rs.Close();
    toolbar->setButtonEnabled(QStringLiteral("apply"), list->count() > 0);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

}  // namespace tarvik::tools
