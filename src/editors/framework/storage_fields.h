#pragma once
// The storage fields of an editor's storage frame (the index and cluster
// editors' frames, the table editor's physical frame) and how a dictionary
// row fills them. The struct binds the window's own members, so a builder
// that creates the controls sets the members the window declares.

#include <QString>

#include <functional>

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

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

// The dictionary's MAXEXTENTS: from the unlimited count up, Max Extents is
// empty and Unlimited ticked.
void ShowMaxExtents(const QString& value, ui::TextBox* maxExtents, ui::CheckBox* unlimited);

// Fills the fields from a row's TABLESPACE_NAME, PCT_FREE, INI_TRANS,
// MAX_TRANS, INITIAL_EXTENT, NEXT_EXTENT, MIN_EXTENTS, MAX_EXTENTS and
// PCT_INCREASE, each read through `column`.
void ShowStorageRow(const StorageFields& fields, const std::function<QString(const char*)>& column);

}  // namespace tarvik::editors
