#pragma once
// ALTER INDEX, built by the index editor for its index and by the cluster
// editor for the cluster's index, each from its own fields.

#include <QString>

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

// The fields an ALTER INDEX reads, each compared with its Tag.
struct IndexStorageFields {
  ui::ComboBox* owner;
  ui::TextBox* name;
  ui::ComboBox* tablespace;
  ui::TextBox* pctFree;
  ui::TextBox* iniTrans;
  ui::TextBox* maxTrans;
  ui::TextBox* initialExtent;
  ui::TextBox* nextExtent;
  ui::TextBox* minExtents;
  ui::TextBox* maxExtents;
  ui::CheckBox* unlimited;
  ui::TextBox* pctIncrease;
};

// ALTER INDEX with a line per changed attribute; REBUILD comes first when
// a changed attribute needs it (tablespace, PCTFREE, INITIAL). An emptied
// field has nothing to set and an empty STORAGE clause is left out; with
// no clause at all the text is empty. An empty owner becomes the
// logged-on user. False after an error box.
bool BuildAlterIndexStatement(const IndexStorageFields& fields, QString& text);

}  // namespace tarvik::editors
