#pragma once
// Small text, control and window helpers every window uses.

#include <QString>

#include <cstdint>

class QWidget;

namespace tarvik::ui {
class TreeView;
}

namespace tarvik::core {

// Bytes of the text in the system's ANSI code page (a Hangul syllable is two).
int32_t ByteLength(const QString& text);
// The first `count` bytes of the text's ANSI form, converted back.
QString LeftBytes(const QString& text, int32_t count);
// `count` bytes from byte position `start` (from 1); 0 means to the end.
// A start below 1 throws RuntimeError(ErrInvalidCall).
QString MidBytes(const QString& text, int32_t start, int32_t count = 0);
// The trimmed text padded with the fill's first character (a blank when
// the fill is empty) and cut to exactly `width` bytes.
QString PadBytes(const QString& text, int16_t width, const QString& fill = QStringLiteral(" "));

// Each word's first letter upper case, the rest lower case; only blanks and
// the control characters NUL, TAB, LF, VT, FF and CR separate words.
QString ToProperCase(const QString& text);

// An identifier for generated SQL: bare when it is a plain upper-case name
// that is not a reserved word, else in double quotes with inner quotes doubled.
QString QuoteIdent(const QString& name);
// True for the reserved words of Oracle SQL, which a bare name may not be.
bool IsReservedWord(const QString& upperName);
// A text as an SQL string literal: in apostrophes, inner apostrophes doubled.
QString QuoteLiteral(const QString& text);
// The text with every apostrophe doubled, for pasting between apostrophes.
QString EscapeLiteral(const QString& text);

// "@" and the database link's name, a dotted part that is no plain
// identifier in double quotes; nothing for MainDatabaseName and "".
QString GetLinkSuffix(const QString& database);
// The (quoted) owner and a dot, or nothing for CurrentUser, "" and PUBLIC.
QString GetOwnerPrefix(const QString& owner);

// Locks a control for view mode (grey background) or unlocks it.
void SetControlReadOnly(QWidget* control, bool readOnly);
// True when the tree has a node with the key; false on any failure.
bool TreeNodeExists(ui::TreeView* tree, const QString& key);
// Centres a window in the main window's client area (MDI child) or on the screen.
void CenterForm(QWidget* window);
// Where a window of `window` twips starts in a container of `container`
// twips: the difference rounded half to even, then halved toward zero.
int32_t CenterOffset(double container, double window);

// True when the path names an existing file or folder.
bool FileExists(const QString& path);
// Size of the file in bytes; on failure the error box and 0.
int32_t GetFileLength(const QString& path);

}  // namespace tarvik::core
