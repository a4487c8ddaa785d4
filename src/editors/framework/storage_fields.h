#pragma once
// The storage fields of an editor's storage frame (the index and cluster
// editors' frames, the table editor's physical frame, the storage dialog),
// how a dictionary row fills them, their values as script builders read
// them, and the STORAGE clause every builder writes.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "editors/framework/script_state.h"

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

// The ten storage fields under the names every window gives them; the
// windows with a storage frame inherit them.
struct StorageBlock {
  ui::ComboBox* cboTablespace = nullptr;
  ui::TextBox* txtPctFree = nullptr;
  ui::TextBox* txtIniTrans = nullptr;
  ui::TextBox* txtMaxTrans = nullptr;
  ui::TextBox* txtInitialExtent = nullptr;
  ui::TextBox* txtNextExtent = nullptr;
  ui::TextBox* txtMinExtents = nullptr;
  ui::TextBox* txtMaxExtents = nullptr;
  ui::CheckBox* chkUnlimited = nullptr;
  ui::TextBox* txtPctIncrease = nullptr;
};

// Storage fields bound to a window's members, so a builder that creates
// the controls sets the members the window declares (a StorageBlock's, or
// another set such as the cluster's index page).
struct StorageFields {
  ui::ComboBox*& tablespace;
  ui::TextBox*& pctFree;
  ui::TextBox*& iniTrans;
  ui::TextBox*& maxTrans;
  ui::TextBox*& initialExtent;
  ui::TextBox*& nextExtent;
  ui::TextBox*& minExtents;
  ui::TextBox*& maxExtents;
  ui::CheckBox*& unlimited;
  ui::TextBox*& pctIncrease;
};

// The block's fields, bound to its members.
StorageFields BlockFields(StorageBlock& block);

// The fields' values and Tags as the builders read them; `unlimited` holds
// the box's "0" or "1".
struct StorageState {
  ScriptField tablespace, pctFree, iniTrans, maxTrans, initialExtent, nextExtent, minExtents, maxExtents, pctIncrease,
      unlimited;
};
StorageState StorageStateOf(const StorageFields& fields);

// "    " and a clause of a statement.
QString ClauseLine(const QString& clause);

struct StorageItem {
  QString keyword;
  QString value;
};
// The lines of a STORAGE clause: "<indent>STORAGE ", the bracket `open`
// three blanks further in, each item four blanks in from `indent` (its
// keyword padded to `keywordWidth`, a blank, its value), and the closing
// bracket under the opening one; no lines at all without items. The
// editors' texts differ in these blanks, hence the parameters.
QStringList StorageClause(const QList<StorageItem>& items, const QString& indent = QStringLiteral("    "),
                          const QString& open = QStringLiteral("( "), int keywordWidth = 0);
// The items of a CREATE: each filled extent field in order, the maximum as
// its number, else UNLIMITED when the box is ticked, then the increase.
QList<StorageItem> CreateStorageItems(const StorageState& state);

// The dictionary's MAXEXTENTS: from the unlimited count up, Max Extents is
// empty and Unlimited ticked.
void ShowMaxExtents(const QString& value, ui::TextBox* maxExtents, ui::CheckBox* unlimited);

// Fills the fields from a row's TABLESPACE_NAME, PCT_FREE, INI_TRANS,
// MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS and
// PCT_INCREASE, each read through `column`.
void ShowStorageRow(const StorageFields& fields, const std::function<QString(const char*)>& column);

}  // namespace tarvik::editors
