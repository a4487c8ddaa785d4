#pragma once
// Edit tracking of an editor window: the change count in its hidden
// txtChangeCnt, the RowState markers in column 0 of its editable grids and
// the twin of each grid, the copy of the grid as loaded.
//
// After a load: every loaded row carries RowStateUnchanged, CopyGrid takes
// the twin, every field's Tag holds its loaded value, txtChangeCnt is "0".
// When the user enters a field or starts editing a cell: FocusValue = its
// value. After each change: TrackChangeCount(txtChangeCnt, Tag or twin cell,
// FocusValue, new value); after a cell edit then MarkRowState.

#include <QString>

namespace tarvik::ui {
class FlexGrid;
class FlexGridData;
class TextBox;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::editors {

// The count in a change-count box: the leading number of its text ("" is 0).
int ChangeCountOf(const ui::TextBox* changeCountBox);
// Adds to the count and writes it back as decimal text (raising Change).
void AddToChangeCount(ui::TextBox* changeCountBox, int delta);

// Moves the count when a field leaves or returns to its loaded value:
// +1 when it leaves it, -1 when it comes back, nothing while it stays away
// or stays put. focusValue moves on to newValue. Texts compare exactly.
void TrackChangeCount(ui::TextBox* changeCountBox, const QString& loadedValue, QString& focusValue,
                      const QString& newValue);

// The cell comparison rule: check-box columns compare their numbers,
// every other column its text (case counts).
bool CellDiffers(const ui::FlexGrid* grid, const ui::FlexGridData* twin, int row, int col);

// Sets an edited row's marker by comparing it with its twin row: unchanged
// and changed rows of a load, new and inserted rows of the user; a deleted
// row keeps its marker. Failures go to the error box.
void MarkRowState(ui::FlexGrid* grid, ui::FlexGridData* twin, int row, int col);

// Takes the twin of a grid right after its load: the counts and every cell
// text, header row and marker column included; the grid's selection goes
// back to cell (0, 0). The clipboard is never touched.
void CopyGrid(ui::FlexGrid* source, ui::FlexGridData* target);

// A row as the statement that wrote it left it: its marker unchanged and
// its twin row a copy, as a load leaves a row. KeepGridAsWritten does it
// for every row.
void KeepRowAsWritten(ui::FlexGrid* grid, ui::FlexGridData* twin, int row);
void KeepGridAsWritten(ui::FlexGrid* grid, ui::FlexGridData* twin);

// "add" (exactly) appends an empty row to grid and twin and makes it
// current. Any other action deletes the current row: its counted edits are
// taken back, a loaded row is hidden and marked deleted (and counts one), a
// row the user added leaves grid and twin. The toolbar's "delete" follows
// whether a data row is current; the toolbar may be absent.
void EditGridRow(const QString& action, ui::FlexGrid* grid, ui::FlexGridData* twin, ui::TextBox* changeCountBox,
                 ui::Toolbar* toolbar = nullptr);

// The right-button menu of an editable grid: the cell under the mouse
// becomes current; "Add item", and "Remove item" over a data row, run
// EditGridRow.
void ShowGridRowPopupMenu(ui::FlexGrid* grid, ui::FlexGridData* twin, ui::TextBox* changeCountBox,
                          ui::Toolbar* toolbar = nullptr);

}  // namespace tarvik::editors
