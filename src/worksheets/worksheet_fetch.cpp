// ExecuteStatement: the statement run on the window's session and its
// result paged into the grid.

#include <QCoreApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>
#include <vector>

#include "core/globals.h"
#include "core/messages.h"
#include "core/texthelpers.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/ui_services.h"
#include "worksheets/worksheet_window.h"

namespace tarvik::worksheets {

namespace {

// Seconds rounded to the given decimals in the plain number form ("0.25").
QString secondsText(double seconds, int decimals) {
  const double scale = std::pow(10.0, decimals);
  return QString::number(std::round(seconds * scale) / scale, 'g', 15);
}

}  // namespace

// A second run while pages are being fetched is refused: it would replace
// the result under the running fetch. Paging needs a result to page.
void WorksheetWindow::ExecuteStatement(const QString& mode) {
  if (executing_) return;
  const bool first = mode == QLatin1String("First");
  if (!first && (!hasResult() || fieldCount_ == 0)) return;
  QPointer<WorksheetWindow> self(this);
  QElapsedTimer clock;  // monotonic: a run across midnight measures right
  clock.start();
  std::optional<ui::HourglassGuard> wait;
  if (showsHourglass()) wait.emplace();
  breakRequested_ = false;
  executing_ = true;
  setButtonEnabled(QStringLiteral("execute"), false);
  setButtonEnabled(QStringLiteral("break"), true);
  setButtonEnabled(QStringLiteral("next"), false);
  setButtonEnabled(QStringLiteral("last"), false);
  SyncMainCommandState();
  toolbar_->repaint();  // the buttons show the run before it blocks
  try {
    if (first && !startFirst()) {
      finishRun();
      return;
    }
    if (fieldCount_ == 0) {
      statementWithoutResult(clock.elapsed() / 1000.0);
    } else {
      if (!fetchPages(mode)) return;  // the window went away meanwhile
      fetchEnded(clock.elapsed() / 1000.0);
    }
  } catch (const std::exception& e) {
    if (!self) return;
    wait.reset();  // the pointer is back before the error boxes
    failRun(e);
  }
  finishRun();
}

// Steps of "First" before the rows: session, reset, the text, the result,
// the history and the grid's columns. False when there is no text.
bool WorksheetWindow::startFirst() {
  if (!hasSession()) {
    openSession();
  } else {
    resumeSession();
    releaseResult();
  }
  fieldCount_ = 0;
  const QString lock = QStringLiteral("lock");
  toolbar_->setButtonEnabled(lock, false);
  toolbar_->setButtonValue(lock, 0);
  toolbar_->setButtonImage(lock, lock);
  setButtonEnabled(QStringLiteral("add"), false);
  setButtonEnabled(QStringLiteral("change"), false);
  setButtonEnabled(QStringLiteral("delete"), false);
  fetchSeconds_ = 0;
  const QString selected = txtSQL_->selText();
  const QString text = selected.isEmpty() ? txtSQL_->text() : selected;
  if (text.isEmpty()) {
    emptyStatement();
    return false;
  }
  fieldCount_ = openResult(statementToRun(text));
  history_.RecordSqlHistory(QString());
  if (fg_->isHidden()) {
    showResultGrid(true);
    LayoutWorksheet();
  }
  setUpColumns(fieldCount_);
  return true;
}

void WorksheetWindow::emptyStatement() { core::ShowNoticeBox(QStringLiteral("Execute SQL is not!")); }

void WorksheetWindow::setUpColumns(int fieldCount) {
  ui::RedrawGuard redraw(fg_);
  if (fg_->isEditing()) fg_->finishEditing(false);
  fg_->setCols(3);
  fg_->setRows(1);
  fg_->setCols(3 + fieldCount);
  for (int k = 0; k < fieldCount; ++k) {
    const ResultColumn column = resultColumn(k);
    const int c = 3 + k;
    fg_->setTextMatrix(0, c, core::ToProperCase(column.name));
    fg_->setColDataType(c, column.dataType);
    fg_->setColComboList(c, column.cellButton ? QStringLiteral("...") : QString());
  }
}

void WorksheetWindow::statementWithoutResult(double elapsed) {
  showResultGrid(false);
  LayoutWorksheet();
  fetchSeconds_ += elapsed;
  setStatus(QStringLiteral("Execute ") + secondsText(fetchSeconds_, secondsDecimals()) + QStringLiteral(" seconds"));
  setButtonEnabled(QStringLiteral("commit"), true);
  setButtonEnabled(QStringLiteral("rollback"), true);
  setButtonEnabled(QStringLiteral("grid"), false);
}

// Pages of FetchPageSize records: one for "First" and "Next", all for
// "Last". Events run after each page, so "break" and the other commands
// reach the window; false when the window was closed meanwhile.
bool WorksheetWindow::fetchPages(const QString& mode) {
  QPointer<WorksheetWindow> self(this);
  const int page = std::max(1, core::FetchPageSize);
  const bool all = mode == QLatin1String("Last");
  const bool lent = lendsRecords();
  fg_->setRedraw(false);
  QString bookmark;
  QStringList cells;
  std::vector<int> keys;
  std::vector<QStringList> block;
  // A page goes into the grid as one block, also the rows read before a
  // failure.
  auto appendPage = [&] {
    fg_->appendSourceRows(keys);
    keys.clear();
    fg_->appendRows(std::move(block));
  };
  if (lent) keys.reserve(static_cast<size_t>(std::min(page, 4096)));
  else block.reserve(static_cast<size_t>(std::min(page, 4096)));
  while (!resultAtEnd()) {
    const int first = fg_->rows();
    int n = 0;
    try {
      for (; n < page && !resultAtEnd(); ++n) {
        if (lent) {
          keys.push_back(keepRecord());
          continue;
        }
        // A bookmark equal to the row number (every row of a fresh fetch)
        // shares its text.
        readRecord(bookmark, cells);
        const QString number = QString::number(first + n);
        QStringList row;
        row.reserve(3 + cells.size());
        row << core::RowStateUnchanged << (bookmark == number ? number : bookmark) << number;
        row.append(cells);
        block.push_back(std::move(row));
      }
    } catch (...) {
      appendPage();
      throw;
    }
    appendPage();
    setStatus(QStringLiteral("Executing... (") + QString::number(fg_->rows() - 1) + QChar(')'));
    QCoreApplication::processEvents();
    if (!self) return false;
    if (breakRequested_ || (!all && n == page)) break;
  }
  return true;
}

// A result lends its records or reads them; one of the two is overridden.
int WorksheetWindow::keepRecord() { throw std::logic_error("the result lends no records"); }

QString WorksheetWindow::recordText(int, int) const { return QString(); }

void WorksheetWindow::readRecord(QString&, QStringList&) { throw std::logic_error("the result reads no records"); }

void WorksheetWindow::fetchEnded(double elapsed) {
  if (fg_->rows() < 200) fg_->autoSize(0, fg_->cols() - 1);
  fg_->setRedraw(true);
  fetchSeconds_ += elapsed;
  const bool atEnd = resultAtEnd();
  QString status = QString::number(fg_->rows() - 1) + QStringLiteral(" rows selected in ") +
                   secondsText(fetchSeconds_, secondsDecimals()) + QStringLiteral(" seconds");
  if (!atEnd) status += QStringLiteral(" (more...)");
  setStatus(status);
  setButtonEnabled(QStringLiteral("next"), !atEnd);
  setButtonEnabled(QStringLiteral("last"), !atEnd);
  if (editableAfterFetch(atEnd)) setButtonEnabled(QStringLiteral("lock"), true);
  setButtonEnabled(QStringLiteral("break"), false);
  setButtonEnabled(QStringLiteral("grid"), true);
}

// The status text and the error boxes come from the concrete worksheet;
// the grid goes away and the window is ready for the next run. The
// session's transaction is not touched.
void WorksheetWindow::failRun(const std::exception& error) {
  reportFailure(error);
  fieldCount_ = hasResult() ? fieldCount_ : 0;
  showResultGrid(false);
  LayoutWorksheet();
  fg_->setRedraw(true);
  setButtonEnabled(QStringLiteral("execute"), true);
  setButtonEnabled(QStringLiteral("break"), false);
  setButtonEnabled(QStringLiteral("grid"), false);
}

}  // namespace tarvik::worksheets
