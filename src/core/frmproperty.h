#pragma once
// The property sheet: the columns of one row of a query as name and value.
// One window at a time; a new request fills the same grid.

#include <QWidget>

namespace tarvik::ui {
class FlexGrid;
}

namespace tarvik::core {

class frmProperty : public QWidget {
  Q_OBJECT
 public:
  // The open sheet, or a new one (shown modeless by the caller).
  static frmProperty* Instance(QWidget* parent = nullptr);
  ~frmProperty() override;

  // Runs the query on MainConnection and lists its first row.
  void gsubSelectProperty(const QString& query);

  ui::FlexGrid* fg;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  explicit frmProperty(QWidget* parent);
};

// The column name as the sheet shows it: "_" as blanks, in proper case.
QString PropertyName(const QString& columnName);

}  // namespace tarvik::core
