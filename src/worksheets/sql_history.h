#pragma once
// The SqlHistory of a window's SQL pane: the texts its runs were accepted
// with, oldest first, kept in the window's hidden list (fgSQL). Row 0 is the
// header; each entry row holds its mark in column 0 ("" recorded by a run,
// "*" pending: a text stepped away from with Previous SQL) and the whole
// editor text in column 1. The list's current row is the position (0: no
// entry, the editor was cleared past the newest one). Nothing is stored.

#include <QString>

#include <functional>

namespace tarvik::ui {
class FlexGrid;
class RichTextBox;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::worksheets {

class SqlHistory {
 public:
  // `showList(true)` places and shows the list over the panes, `false`
  // hides it and shows the panes again; the window knows its layout.
  void attach(ui::FlexGrid* list, ui::RichTextBox* editor, ui::Toolbar* toolbar,
              std::function<void(bool)> showList);

  // Records the editor's whole text with the mark; true when a row was
  // appended. A text already in the history becomes the position instead.
  bool RecordSqlHistory(const QString& mark);
  void PreviousSqlHistory();
  void NextSqlHistory();
  // The "listsql" button has just changed its state.
  void ListSqlHistory();
  // A key in the shown list: Esc closes it and restores the position.
  void ListKeyPress(int* keyAscii);
  // The toolbar's "listsql", "prevsql" and "nextsql" (lower case); false
  // for any other key.
  bool RunCommand(const QString& key);

  int count() const;
  int position() const;
  QString entry(int i) const;
  QString mark(int i) const;

 private:
  void setPosition(int row);
  void enable(const char* key, bool on);

  ui::FlexGrid* list_ = nullptr;
  ui::RichTextBox* editor_ = nullptr;
  ui::Toolbar* toolbar_ = nullptr;
  std::function<void(bool)> showList_;
};

}  // namespace tarvik::worksheets
