#include "core/fillers.h"

#include <QComboBox>
#include <QListWidget>
#include <QSignalBlocker>

#include <cmath>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/vb_types.h"
#include "platform/win/varianttext.h"

namespace tarvik::core {

namespace {

QString trimRight(QString text) {
  while (text.endsWith(QChar(' '))) text.chop(1);
  return text;
}

bool isNumericType(int adoType) {
  switch (adoType) {
    case ado::adSmallInt: case ado::adInteger: case ado::adSingle: case ado::adDouble:
    case ado::adDecimal: case ado::adTinyInt: case 17: case 18: case 19: case 21:
    case ado::adNumeric: case ado::adVarNumeric:
      return true;
    default:
      return false;
  }
}

void writeHeader(ado::Recordset& rs, ui::FlexGrid* grid) {
  const int fields = rs.Fields().Count();
  grid->setCols(fields + 1);
  for (int i = 1; i <= fields; ++i) {
    ado::Field& field = rs.Fields(i - 1);
    grid->setFixedAlignment(i, ui::flexAlignLeftCenter);
    grid->setTextMatrix(0, i, ToProperCase(field.Name()));
    grid->setColDataType(i, ColumnDataTypeForAdoType(field.Type()));
    grid->setColAlignment(i, ColumnAlignmentForAdoType(field.Type()));
  }
}

void writeRows(ado::Recordset& rs, ui::FlexGrid* grid) {
  const int fields = rs.Fields().Count();
  while (!rs.Eof()) {
    const int row = grid->rows();
    grid->setRows(row + 1);
    grid->setTextMatrix(row, 0, RowStateUnchanged);
    for (int i = 1; i <= fields; ++i) grid->setTextMatrix(row, i, FieldText(rs.Fields(i - 1)));
    rs.MoveNext();
  }
}

template <typename List>
void fillList(const QString& sql, List* list) {
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain(nullptr));
    list->clear();
    // Filling chooses nothing: the box stays empty, as the clear left it,
    // and the items arrive without the box's events.
    const QSignalBlocker quiet(list);
    const bool withData = rs.Fields().Count() >= 2;
    while (!rs.Eof()) {
      const QString text = trimRight(FieldText(rs.Fields(0)));
      const QVariant data = withData ? QVariant(static_cast<qlonglong>(std::nearbyint(
                                           ui::leadingNumber(FieldText(rs.Fields(1))))))
                                     : QVariant();
      if constexpr (std::is_same_v<List, QComboBox>) {
        list->addItem(text, data);
      } else {
        auto* item = new QListWidgetItem(text, list);
        if (withData) item->setData(Qt::UserRole, data);
      }
      rs.MoveNext();
    }
    if constexpr (std::is_same_v<List, QComboBox>) {
      list->setCurrentIndex(-1);
      if (list->isEditable()) list->setEditText(QString());
    }
    rs.Close();
  } catch (...) {
    // The combo fillers stay silent: the list keeps what it has.
    CloseQuietly(rs);
  }
}

}  // namespace

int ColumnDataTypeForAdoType(int adoType) { return isNumericType(adoType) ? ui::flexDTDouble : ui::flexDTString; }

int ColumnAlignmentForAdoType(int adoType) {
  return isNumericType(adoType) ? ui::flexAlignRightCenter : ui::flexAlignLeftCenter;
}

void FillListFromQuery(const QString& sql, QComboBox* list) { fillList(sql, list); }
void FillListFromQuery(const QString& sql, QListWidget* list) { fillList(sql, list); }

void FillGridFromRecordset(ado::Recordset& recordset, ui::FlexGrid* grid, bool withHeader) {
  try {
    grid->setRedraw(false);
    grid->setRows(1);
    if (withHeader) writeHeader(recordset, grid);
    writeRows(recordset, grid);
    grid->setRedraw(true);
  } catch (const std::exception& e) {
    grid->setRedraw(true);
    ShowErrorBox(ErrorDescription(e));
  }
}

void FillGridFromQuery(const QString& sql, ui::FlexGrid* grid, ado::Connection* connection) {
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain(connection));
    grid->setRedraw(false);
    grid->setRows(1);
    writeHeader(rs, grid);
    writeRows(rs, grid);
    rs.Close();
    grid->setRedraw(true);
  } catch (const std::exception& e) {
    CloseQuietly(rs);
    grid->setRedraw(true);
    ShowErrorBox(ErrorDescription(e));
  }
}

void FillGridRowsFromQuery(const QString& sql, ui::FlexGrid* grid, int32_t startRows, int32_t colOffset) {
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain(nullptr));
    grid->setRedraw(false);
    grid->setRows(startRows);
    const int fields = rs.Fields().Count();
    while (!rs.Eof()) {
      const int row = grid->rows();
      grid->setRows(row + 1);
      grid->setTextMatrix(row, 0, RowStateUnchanged);
      for (int k = 0; k < fields; ++k) {
        const int col = k + colOffset;
        if (col > grid->cols() - 1) continue;
        ado::Field& field = rs.Fields(k);
        QString text;
        if (!field.IsNull()) {
          text = field.Text();
          if (field.Type() == ado::adNumeric) text = win::DoubleText(text.toDouble());
        }
        grid->setTextMatrix(row, col, text);
      }
      rs.MoveNext();
    }
    rs.Close();
    grid->setRedraw(true);
  } catch (const ado::AdoError& e) {
    CloseQuietly(rs);
    grid->setRedraw(true);
    ShowDbError(static_cast<int32_t>(e.Number()));
  } catch (const RuntimeError& e) {
    CloseQuietly(rs);
    grid->setRedraw(true);
    ShowDbError(e.number());
  } catch (const std::exception&) {
    CloseQuietly(rs);
    grid->setRedraw(true);
    ShowDbError(ErrProvider);
  }
}

QString RecordsetToComboList(ado::Recordset& recordset) {
  QString list;
  try {
    while (!recordset.Eof()) {
      list += QChar('|') + FieldText(recordset.Fields(0));
      recordset.MoveNext();
    }
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
  }
  return list;
}

QString QueryToComboList(const QString& sql) {
  QString list;
  ado::Recordset rs;
  try {
    rs.Open(sql, ConnectionOrMain(nullptr));
    while (!rs.Eof()) {
      list += QChar('|') + FieldText(rs.Fields(0));
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    CloseQuietly(rs);
    ShowErrorBox(ErrorDescription(e));
  }
  return list;
}

void CopyComboItems(QComboBox* source, QComboBox* target) {
  if (!source || !target) throw RuntimeError(ErrObjectNotSet);
  target->clear();
  for (int i = 0; i < source->count(); ++i) target->addItem(source->itemText(i));
}

}  // namespace tarvik::core
