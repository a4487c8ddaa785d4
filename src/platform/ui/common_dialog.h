#pragma once

#include <QFont>
#include <QString>
#include <functional>
#include <optional>

#include "platform/ui/platform_error.h"

class QWidget;

namespace tarvik::ui {

// Raised by a dialog with cancelError set when the user cancels (32755).
class DialogCancelled : public PlatformError {
 public:
  DialogCancelled() : PlatformError(QStringLiteral("Cancel was selected.")) {}
  static constexpr int number = 32755;
};

// One file dialog as asked for, handed to the handler.
struct FileDialogCall {
  bool save = false;
  QString title;
  QString filter;     // as the window wrote it: "Text (*.txt)|*.txt|All Files (*.*)|*.*"
  QString qtFilter;   // converted for Qt
  int filterIndex = 1;
  QString fileName;   // the name proposed
  QString defaultExt;
};
// Returns the chosen path, or an empty text for Cancel.
using FileDialogHandler = std::function<QString(const FileDialogCall&)>;
FileDialogHandler setFileDialogHandler(FileDialogHandler handler);
// Returns the chosen font, or nothing for Cancel.
using FontDialogHandler = std::function<std::optional<QFont>(const QFont& initial)>;
FontDialogHandler setFontDialogHandler(FontDialogHandler handler);

// "desc|pattern;pattern|desc|pattern" -> "desc (pattern pattern);;desc (pattern)".
// "*.*" becomes "*" so that names without a dot are listed too.
QString qtFileFilter(const QString& filter);

// The shared open/save/font dialog. Its properties persist between calls,
// as one dialog serves a window for all its uses.
class CommonDialog {
 public:
  QString fileName;
  QString defaultExt;  // "sql" or ".sql": added to a chosen name without one
  QString filter;
  int filterIndex = 1;
  QString dialogTitle;
  bool cancelError = false;  // Cancel throws DialogCancelled

  // Font properties, preset before showFont and read after it.
  QString fontName;
  double fontSize = 8.25;
  bool fontBold = false;
  bool fontItalic = false;
  bool fontStrikethru = false;
  bool fontUnderline = false;

  // True when a name was chosen; on Cancel the name is emptied.
  bool showOpen(QWidget* parent = nullptr);
  bool showSave(QWidget* parent = nullptr);
  // True on OK (the font properties then hold the choice).
  bool showFont(QWidget* parent = nullptr);

 private:
  bool showFile(bool save, QWidget* parent);
};

}  // namespace tarvik::ui
