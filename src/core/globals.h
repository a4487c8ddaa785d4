#pragma once
// Process-wide state shared by every window: the session of the main
// logon, the editor request, the dialog exchange values and the fonts.
// Only LogOn writes the session values; the rest is written where the
// comments say.

#include <QString>

#include <cstdint>
#include <memory>

namespace tarvik::ado {
class Connection;
}
namespace tarvik::oo4o {
class OraDynaset;
}

namespace tarvik::core {

// --- session of the main logon (written by LogOn) ---
inline std::shared_ptr<ado::Connection> MainConnection;  // null before the first logon and after exit
inline QString CurrentUser;        // upper case; empty until a logon opened
inline QString CurrentPassword;    // upper case
inline QString CurrentDataSource;  // upper case; may be empty
inline QString MainDatabaseName;   // ToProperCase(DB_NAME + "(Local)"), e.g. "Orcl(local)"
inline int32_t SessionAudsid = 0;
inline double OracleVersion = 0;   // 10.2 for release 10.2.0.1.0
inline QString ObjectsViewName;    // "DBA_OBJECTS" or "ALL_OBJECTS"

// --- set by the main window's load ---
inline QString ProgramFolder;      // ends with a slash; holds the local store "oracle"
inline int FetchPageSize = 100;
inline int32_t FontGeneration = 0;  // 1 after the main window's load, +1 per font change

// --- scratch text in which a statement is assembled before it runs ---
inline QString SqlBuffer;

// --- files opened from the main window ---
inline QString OpenFilePath;
inline int OpenFileType = 0;  // 0 SQL script, 1 SQL script for the pivot window, 2 program file

// --- value viewer and item picker exchange ---
inline QString ValueEditorText;
inline QString ValueEditorKind;  // "IMAGE", "TABLE", "CURSOR" or ""
inline std::shared_ptr<oo4o::OraDynaset> ValueEditorRowset;
inline bool ValueEditorAccepted = false;
inline QString SelectItemColumn;

// --- column picker exchange ---
inline QString ColumnPickAll;
inline QString ColumnPickSelected;

// --- shared popup menu (PopupMenuHost) ---
inline QString PopupChoice;  // caption of the item last chosen; callers empty it first
inline int16_t PopupIndex = 0;  // index of the item last chosen; 0 after the menu is unloaded

// --- row markers of editable grids, set at the main window's first activation ---
inline QString RowStateUnchanged;  // " "
inline QString RowStateChanged;    // "\r"
inline QString RowStateNew;        // ""
inline QString RowStateInserted;   // "\n"
inline QString RowStateDeleted;    // "\x06"

// Sets the five markers; the main window calls it once at its first activation.
inline void SetRowStateMarkers() {
  RowStateNew = QString();
  RowStateInserted = QString(QChar(10));
  RowStateChanged = QString(QChar(13));
  RowStateUnchanged = QString(QChar(32));
  RowStateDeleted = QString(QChar(6));
}

// --- fonts ---
struct FontSetting {
  QString ItemName;  // "Object", "Editor", "Text" or "Grid"; also its key in the store
  QString FontName;
  int16_t FontSize = 0;
  bool Bold = false;
  bool Italic = false;
  bool Strikethrough = false;
  bool Underline = false;
};
inline FontSetting ObjectFont;  // trees and lists
inline FontSetting EditorFont;  // rich-text boxes
inline FontSetting TextFont;    // text boxes, combo boxes, check boxes
inline FontSetting GridFont;    // grids

}  // namespace tarvik::core
