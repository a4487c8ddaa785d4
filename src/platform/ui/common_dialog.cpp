#include "platform/ui/common_dialog.h"

#include <QFileDialog>
#include <QFileInfo>
#include <QFontDialog>
#include <QStringList>
#include <cmath>

namespace tarvik::ui {

namespace {
FileDialogHandler& fileHandler() {
  static FileDialogHandler h;
  return h;
}
FontDialogHandler& fontHandler() {
  static FontDialogHandler h;
  return h;
}
}  // namespace

FileDialogHandler setFileDialogHandler(FileDialogHandler handler) {
  FileDialogHandler old = std::move(fileHandler());
  fileHandler() = std::move(handler);
  return old;
}

FontDialogHandler setFontDialogHandler(FontDialogHandler handler) {
  FontDialogHandler old = std::move(fontHandler());
  fontHandler() = std::move(handler);
  return old;
}

QString qtFileFilter(const QString& filter) {
  const QStringList parts = filter.split('|');
  QStringList out;
  for (int i = 0; i + 1 < parts.size(); i += 2) {
    const QString desc = parts[i].trimmed();
    QStringList patterns;
    for (const QString& p : parts[i + 1].split(';', Qt::SkipEmptyParts))
      patterns << (p.trimmed() == QLatin1String("*.*") ? QStringLiteral("*") : p.trimmed());
    out << QStringLiteral("%1 (%2)").arg(desc, patterns.join(' '));
  }
  return out.join(QLatin1String(";;"));
}

bool CommonDialog::showOpen(QWidget* parent) { return showFile(false, parent); }
bool CommonDialog::showSave(QWidget* parent) { return showFile(true, parent); }

bool CommonDialog::showFile(bool save, QWidget* parent) {
  FileDialogCall call;
  call.save = save;
  call.title = dialogTitle;
  call.filter = filter;
  call.qtFilter = qtFileFilter(filter);
  call.filterIndex = filterIndex;
  call.fileName = fileName;
  QString ext = defaultExt;
  if (ext.startsWith('.')) ext.remove(0, 1);
  call.defaultExt = ext;

  QString chosen;
  if (fileHandler()) {
    chosen = fileHandler()(call);
  } else {
    QFileDialog dlg(parent, dialogTitle, QFileInfo(fileName).path(), call.qtFilter);
    dlg.setAcceptMode(save ? QFileDialog::AcceptSave : QFileDialog::AcceptOpen);
    dlg.setFileMode(save ? QFileDialog::AnyFile : QFileDialog::ExistingFile);
    if (!ext.isEmpty()) dlg.setDefaultSuffix(ext);
    const QStringList filters = call.qtFilter.split(QLatin1String(";;"));
    if (filterIndex >= 1 && filterIndex <= filters.size()) dlg.selectNameFilter(filters[filterIndex - 1]);
    if (!fileName.isEmpty()) dlg.selectFile(fileName);
    if (dlg.exec() == QDialog::Accepted && !dlg.selectedFiles().isEmpty()) {
      chosen = dlg.selectedFiles().first();
      const int idx = int(filters.indexOf(dlg.selectedNameFilter()));
      if (idx >= 0) filterIndex = idx + 1;
    }
  }
  if (chosen.isEmpty()) {
    fileName.clear();
    if (cancelError) throw DialogCancelled();
    return false;
  }
  if (!ext.isEmpty() && QFileInfo(chosen).suffix().isEmpty()) chosen += '.' + ext;
  fileName = chosen;
  return true;
}

bool CommonDialog::showFont(QWidget* parent) {
  QFont initial;
  if (!fontName.isEmpty()) initial.setFamily(fontName);
  if (fontSize > 0) initial.setPointSizeF(fontSize);
  initial.setBold(fontBold);
  initial.setItalic(fontItalic);
  initial.setStrikeOut(fontStrikethru);
  initial.setUnderline(fontUnderline);
  std::optional<QFont> chosen;
  if (fontHandler()) {
    chosen = fontHandler()(initial);
  } else {
    bool ok = false;
    // Screen fonts without effects: the dialog shows no colour or sample options.
    const QFont f = QFontDialog::getFont(&ok, initial, parent, dialogTitle, QFontDialog::DontUseNativeDialog);
    if (ok) chosen = f;
  }
  if (!chosen) {
    if (cancelError) throw DialogCancelled();
    return false;
  }
  fontName = chosen->family();
  fontSize = chosen->pointSizeF();
  fontBold = chosen->bold();
  fontItalic = chosen->italic();
  fontStrikethru = chosen->strikeOut();
  fontUnderline = chosen->underline();
  return true;
}

}  // namespace tarvik::ui
