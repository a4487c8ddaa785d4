#include "core/frmproperty.h"

#include <QPointer>
#include <QResizeEvent>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/twips.h"

namespace tarvik::core {

namespace {
QPointer<frmProperty>& instance() {
  static QPointer<frmProperty> window;
  return window;
}
}  // namespace

QString PropertyName(const QString& columnName) {
  QString name = columnName;
  name.replace(QChar('_'), QChar(' '));
  return ToProperCase(name);
}

frmProperty* frmProperty::Instance(QWidget* parent) {
  if (!instance()) instance() = new frmProperty(parent);
  return instance();
}

frmProperty::frmProperty(QWidget* parent) : QWidget(parent, Qt::Window) {
  setObjectName(QStringLiteral("frmProperty"));
  setWindowTitle(QStringLiteral("Property"));
  setAttribute(Qt::WA_DeleteOnClose);
  fg = new ui::FlexGrid(this);
  fg->setObjectName(QStringLiteral("fg"));
  fg->setCols(3);
  fg->setRows(1);
  fg->setTextMatrix(0, 1, QStringLiteral("Property"));
  fg->setTextMatrix(0, 2, QStringLiteral("Value"));
  fg->setColWidth(0, 240);
  fg->setColWidth(1, 2400);
  fg->setColWidth(2, 3000);
  ui::Twips::resize(this, 6000, 4000);
  fg->setGeometry(rect());
  // Over the window that opened it, not at the screen's corner.
  if (QWidget* owner = parent ? parent->window() : nullptr)
    move(owner->frameGeometry().center() - rect().center());
}

frmProperty::~frmProperty() = default;

void frmProperty::gsubSelectProperty(const QString& query) {
  ado::Recordset rs;
  try {
    if (!MainConnection) throw RuntimeError(ErrObjectNotSet);
    rs.Open(query, *MainConnection);
    if (!rs.Eof()) {
      const int columns = rs.Fields().Count();
      fg->setRows(columns + 1);
      for (int i = 1; i <= columns; ++i) {
        ado::Field& field = rs.Fields(i - 1);
        fg->setTextMatrix(i, 1, PropertyName(field.Name()));
        fg->setTextMatrix(i, 2, field.IsNull() ? QString() : field.Text());
      }
    }
    rs.Close();
  } catch (const std::exception& e) {
    try {
      if (rs.State() != ado::adStateClosed) rs.Close();
    } catch (...) {
    }
    ShowErrorBox(ErrorDescription(e));
  }
}

void frmProperty::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  if (!isMinimized()) fg->setGeometry(rect());
}

}  // namespace tarvik::core
