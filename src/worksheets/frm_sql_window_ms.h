#pragma once
// The SQL worksheet over the other OLE DB provider for Oracle: the ADO
// worksheet on "MSDAORA.1", handing the text to the provider exactly as
// typed. No command opens it; it is opened by its window class.

#include "worksheets/frm_sql_window.h"

namespace tarvik::worksheets {

class frmSQLWindowMS : public frmSQLWindow {
  Q_OBJECT
 public:
  explicit frmSQLWindowMS(QWidget* parent = nullptr) : frmSQLWindow(parent) {}

 protected:
  QString providerName() const override { return QStringLiteral("MSDAORA.1"); }
  // The text as typed, every ";" kept.
  QString statementToRun(const QString& text) const override { return text; }
};

}  // namespace tarvik::worksheets
