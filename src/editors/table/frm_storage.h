#pragma once
// The storage dialog: the storage clause of one index or partition row in
// ten fields. It knows no grid: the caller puts the row's values into
// StorageSlots, the mode into StorageMode and the database into
// StorageDatabase, shows the dialog, and after OK (ValueEditorAccepted)
// takes the values back from StorageSlots and the clause as one line, the
// StorageSummary, from ColumnPickSelected.
//
// The StorageMode is two letters: the row's grid, "I" an index or "T" a
// table partition; and its state, "V" the editor is in mode "view", "E" a
// row read from the database, "N" a row added in the editor.

#include <QDialog>
#include <QString>

#include "editors/framework/storage_fields.h"

class QPushButton;

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

// Slots 1 to 10: tablespace, pctfree, pctused, initrans, maxtrans, initial,
// next, minextents, maxextents ("unlimited" for no limit), pctincrease.
// Slot 0 is not used.
inline QString StorageSlots[11];
inline QString StorageMode;
inline QString StorageDatabase;

class frmStorage : public QDialog, public StorageBlock {
  Q_OBJECT
 public:
  explicit frmStorage(QWidget* parent = nullptr);

  ui::TextBox* txtPctUsed = nullptr;  // beside the StorageBlock's fields
  ui::TextBox* txtChangeCnt = nullptr;
  QPushButton* cmdOK = nullptr;
  QPushButton* cmdCancel = nullptr;

  // Fills the fields from the exchange and locks them by the mode.
  void Form_Load();
  void cmdOK_Click();
  void cmdCancel_Click();
  void chkUnlimited_Click();
  // The clause the fields describe, as one line.
  QString StorageSummary() const;

 private:
  void CountChange(QWidget* field);
  QString Mode() const;

  QString focusValue_;
};

// Shows the dialog modally over `parent` with its OK button shown or not;
// the result is in the exchange globals.
void ShowStorageDialog(QWidget* parent, bool okVisible);

}  // namespace tarvik::editors
