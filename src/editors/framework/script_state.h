#pragma once
// What every editor's script builders read: a field as its text and the
// value it was loaded with. A window hands its builders a plain state made
// of these (never its widgets); a builder returns the text, or the notice
// that refuses it, which the window shows.

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>

#include "core/script_lines.h"

namespace tarvik::ui {
class CheckBox;
class ComboBox;
class FlexGridData;
class RichTextBox;
class TextBox;
}  // namespace tarvik::ui

namespace tarvik::editors {

using core::kCrLf;

struct ScriptField {
  QString text;
  QString tag;          // the value as loaded
  bool listed = false;  // an item of its combo box's list, which the dictionary filled
  bool changed() const { return text != tag; }
  bool filled() const { return !text.isEmpty(); }
  // Changed to a value: an emptied field has nothing to set.
  bool set() const { return changed() && filled(); }
  // A check box's field: its value is "1", now or as loaded.
  bool ticked() const { return text == QLatin1String("1"); }
  bool wasTicked() const { return tag == QLatin1String("1"); }
};

// A check box's state now and as loaded as a field of "1" or "0".
ScriptField TickField(bool ticked, bool wasTicked);

// A field's text and Tag; a combo box's with whether the text is one of its
// items; a check box's value and Tag as the numbers "0" or "1" (an empty
// Tag is "0").
ScriptField FieldOf(const ui::TextBox* field);
ScriptField FieldOf(const ui::ComboBox* field);
ScriptField FieldOf(const ui::CheckBox* box);
ScriptField FieldOf(const ui::RichTextBox* field);

// One row of a grid: each cell's text with the text of its twin's cell as
// the loaded value (empty in a row the user added).
struct ScriptRow {
  QString marker;        // column 0: the row's state (core::RowState...)
  bool deleted = false;  // the user deleted it (the grid hides it)
  bool loaded = false;   // the load brought it: its twin's marker is unchanged
  QList<ScriptField> cells;  // by column; cells[0] is the marker
};

// A grid as the builders read it: its rows by their numbers in the grid,
// row 0 the header.
class ScriptGrid {
 public:
  ScriptGrid() : rows_(1) {}
  // The grid beside its twin, as the window holds them.
  ScriptGrid(const ui::FlexGridData& grid, const ui::FlexGridData& twin);
  // A grid without a twin: nothing in it was loaded.
  explicit ScriptGrid(const ui::FlexGridData& grid);
  int rows() const { return int(rows_.size()); }
  const ScriptRow& row(int r) const { return rows_.at(r); }
  // A cell as typed (an empty one past the row's cells) and as loaded.
  ScriptField cell(int r, int c) const;
  QString text(int r, int c) const { return cell(r, c).text; }
  QString loadedText(int r, int c) const { return cell(r, c).tag; }
  // A check box's cell ticked (its leading number not 0), now or as loaded.
  bool ticked(int r, int c) const;
  bool wasTicked(int r, int c) const;
  // A check box's cell as a field of "1" or "0" (TickField).
  ScriptField tick(int r, int c) const { return TickField(ticked(r, c), wasTicked(r, c)); }
  // A number cell (a check box's bits, an index row's link) as a whole
  // number, now or as loaded.
  int number(int r, int c) const;
  int loadedNumber(int r, int c) const;
  // Appends a row and returns its number.
  int Append(ScriptRow row);

 private:
  QList<ScriptRow> rows_;
};

// A name (or the owner and a dot before one) as a statement writes it:
// loaded (still its Tag, or an item of its list) quoted where it needs it,
// typed as typed once it is one identifier, else it throws saying what is
// wrong (core::ScriptName, core::ScriptOwnerPrefix).
QString WrittenName(const ScriptField& name);
QString WrittenOwner(const ScriptField& owner);
// The owner prefix and the name: the object as a statement names it.
QString WrittenObject(const ScriptField& owner, const ScriptField& name);

// A builder's answer: the text, or the notice saying why there is none.
// `notices` tell of parts the text leaves out; they refuse nothing.
struct BuiltScript {
  QString text;
  QString refusal;
  QStringList notices = {};
  // Where a refusal points: one of the builder's grids (its own numbering)
  // and a row index in it; -1 for none.
  int grid = -1;
  int row = -1;
  bool refused() const { return !refusal.isEmpty(); }
};
inline BuiltScript Refused(const QString& notice) { return {QString(), notice}; }
// The text `build` gives once `notice` (a check's answer) is empty; else
// the notice as the refusal.
inline BuiltScript Checked(const QString& notice, const std::function<QString()>& build) {
  return notice.isEmpty() ? BuiltScript{build(), QString()} : Refused(notice);
}

// A window takes its builder's answer: the notices in the notice box and the
// text into `text`, else false after the refusal in `showRefusal` (the
// notice box when null); an error the builder throws (a name that is no
// identifier) goes to the error box.
bool TakeBuilt(const std::function<BuiltScript()>& build, QString& text,
               void (*showRefusal)(const QString&) = nullptr);

}  // namespace tarvik::editors
