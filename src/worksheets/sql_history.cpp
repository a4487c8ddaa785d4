#include "worksheets/sql_history.h"

#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"

namespace tarvik::worksheets {

namespace {
const QString kPending = QStringLiteral("*");
}

void SqlHistory::attach(ui::FlexGrid* list, ui::RichTextBox* editor, ui::Toolbar* toolbar,
                        std::function<void(bool)> showList) {
  list_ = list;
  editor_ = editor;
  toolbar_ = toolbar;
  showList_ = std::move(showList);
  list_->setCols(2);
  list_->setRows(1);
  list_->setFixedRows(1);
  list_->setFixedCols(0);
  list_->setTextMatrix(0, 1, QStringLiteral("SQL History"));
  list_->setColWidth(0, 300);
  list_->setColWidth(1, 900);
  list_->setRow(0);
}

int SqlHistory::count() const { return list_->rows() - 1; }

int SqlHistory::position() const { return list_->row() < 1 ? 0 : list_->row(); }

QString SqlHistory::entry(int i) const { return list_->textMatrix(i, 1); }

QString SqlHistory::mark(int i) const { return list_->textMatrix(i, 0); }

void SqlHistory::setPosition(int row) { list_->setRow(row); }

void SqlHistory::enable(const char* key, bool on) { toolbar_->setButtonEnabled(QString::fromLatin1(key), on); }

bool SqlHistory::RecordSqlHistory(const QString& mark) {
  const QString text = editor_->text();
  for (int r = count(); r >= 1; --r) {
    if (entry(r) != text) continue;
    if (mark.isEmpty()) {
      setPosition(r);
      if (this->mark(r) == kPending) list_->setTextMatrix(r, 0, QString());
    }
    return false;
  }
  const bool append = this->mark(list_->rows() - 1) != kPending || count() == 0;
  if (append) list_->setRows(list_->rows() + 1);
  const int last = list_->rows() - 1;
  setPosition(last);
  list_->setTextMatrix(last, 0, mark);
  list_->setTextMatrix(last, 1, text);
  if (count() >= 2) enable("prevsql", true);
  enable("nextsql", true);
  enable("listsql", true);
  return append;
}

void SqlHistory::PreviousSqlHistory() {
  if (count() == 0) return;
  int target = 0;
  const int pos = position();
  if (pos >= 1) {
    if (pos == count() && mark(pos) == kPending && !editor_->text().isEmpty()) RecordSqlHistory(kPending);
    if (pos == 1) {
      enable("prevsql", false);
      return;
    }
    target = pos - 1;
  } else if (!editor_->text().isEmpty() && RecordSqlHistory(kPending)) {
    target = count() - 1;  // the entry before the new pending one
  } else {
    target = count();
  }
  setPosition(target);
  editor_->setText(entry(target));
  if (target <= 1) enable("prevsql", false);
  enable("nextsql", true);
}

void SqlHistory::NextSqlHistory() {
  if (count() == 0) return;
  const int pos = position();
  if (pos == count()) {
    setPosition(0);
    editor_->setText(QString());
    enable("nextsql", false);
  } else {
    setPosition(pos + 1);
    editor_->setText(entry(pos + 1));
  }
  enable("prevsql", true);
}

void SqlHistory::ListSqlHistory() {
  if (toolbar_->buttonValue(QStringLiteral("listsql")) != 0) {
    list_->setTag(QString::number(position()));
    if (list_->cols() > 1) list_->autoSize(1, list_->cols() - 1);
    showList_(true);
  } else {
    showList_(false);
  }
}

bool SqlHistory::RunCommand(const QString& key) {
  if (key == QLatin1String("listsql")) ListSqlHistory();
  else if (key == QLatin1String("prevsql")) PreviousSqlHistory();
  else if (key == QLatin1String("nextsql")) NextSqlHistory();
  else return false;
  return true;
}

void SqlHistory::ListKeyPress(int* keyAscii) {
  if (*keyAscii != 27) return;
  const int remembered = list_->tag().toInt();
  setPosition(remembered >= 0 && remembered < list_->rows() ? remembered : 0);
  showList_(false);
}

}  // namespace tarvik::worksheets
