#include "core/texthelpers.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPlainTextEdit>
#include <QRegularExpression>
#include <QScreen>
#include <QTextEdit>

#include <cmath>
#include <set>

#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "platform/ui/controls.h"
#include "platform/ui/tree_view.h"
#include "platform/win/codepage.h"

namespace tarvik::core {

int32_t ByteLength(const QString& text) { return win::CodePage::ByteLength(text); }

QString LeftBytes(const QString& text, int32_t count) {
  if (count < 0) throw RuntimeError(ErrInvalidCall);
  return win::CodePage::LeftBytes(text, count);
}

QString MidBytes(const QString& text, int32_t start, int32_t count) {
  if (start < 1 || count < 0) throw RuntimeError(ErrInvalidCall);
  return win::CodePage::MidBytes(text, start, count);
}

QString PadBytes(const QString& text, int16_t width, const QString& fill) {
  if (width < 0) throw RuntimeError(ErrInvalidCall);
  return win::CodePage::PadBytes(text, width, fill.isEmpty() ? QStringLiteral(" ") : fill);
}

namespace {
bool separatesWords(QChar c) {
  const ushort u = c.unicode();
  return u == ' ' || u == 0 || u == 9 || u == 10 || u == 11 || u == 12 || u == 13;
}
}  // namespace

QString ToProperCase(const QString& text) {
  QString result = text.toLower();
  bool wordStart = true;
  for (qsizetype i = 0; i < result.size(); ++i) {
    const QChar c = result.at(i);
    if (separatesWords(c)) {
      wordStart = true;
    } else if (wordStart) {
      result[i] = c.toUpper();
      wordStart = false;
    }
  }
  return result;
}

bool IsReservedWord(const QString& upperName) {
  static const std::set<QString> words = {
      "ACCESS", "ADD", "ALL", "ALTER", "AND", "ANY", "AS", "ASC", "AUDIT", "BETWEEN", "BY",
      "CHAR", "CHECK", "CLUSTER", "COLUMN", "COMMENT", "COMPRESS", "CONNECT", "CREATE",
      "CURRENT", "DATE", "DECIMAL", "DEFAULT", "DELETE", "DESC", "DISTINCT", "DROP", "ELSE",
      "EXCLUSIVE", "EXISTS", "FILE", "FLOAT", "FOR", "FROM", "GRANT", "GROUP", "HAVING",
      "IDENTIFIED", "IMMEDIATE", "IN", "INCREMENT", "INDEX", "INITIAL", "INSERT", "INTEGER",
      "INTERSECT", "INTO", "IS", "LEVEL", "LIKE", "LOCK", "LONG", "MAXEXTENTS", "MINUS",
      "MLSLABEL", "MODE", "MODIFY", "NOAUDIT", "NOCOMPRESS", "NOT", "NOWAIT", "NULL", "NUMBER",
      "OF", "OFFLINE", "ON", "ONLINE", "OPTION", "OR", "ORDER", "PCTFREE", "PRIOR",
      "PRIVILEGES", "PUBLIC", "RAW", "RENAME", "RESOURCE", "REVOKE", "ROW", "ROWID", "ROWNUM",
      "ROWS", "SELECT", "SESSION", "SET", "SHARE", "SIZE", "SMALLINT", "START", "SUCCESSFUL",
      "SYNONYM", "SYSDATE", "TABLE", "THEN", "TO", "TRIGGER", "UID", "UNION", "UNIQUE",
      "UPDATE", "USER", "VALIDATE", "VALUES", "VARCHAR", "VARCHAR2", "VIEW", "WHENEVER",
      "WHERE", "WITH"};
  return words.count(upperName) > 0;
}

namespace {

QString DoubleQuoted(QString name) {
  return QChar('"') + name.replace(QChar('"'), QStringLiteral("\"\"")) + QChar('"');
}

}  // namespace

QString QuoteIdent(const QString& name) {
  static const QRegularExpression plain(QStringLiteral("^[A-Z][A-Z0-9_$#]*$"));
  if (plain.match(name).hasMatch() && !IsReservedWord(name)) return name;
  return DoubleQuoted(name);
}

QString EscapeLiteral(const QString& text) {
  QString escaped = text;
  escaped.replace(QChar('\''), QStringLiteral("''"));
  return escaped;
}

QString QuoteLiteral(const QString& text) { return QChar('\'') + EscapeLiteral(text) + QChar('\''); }

QString GetLinkSuffix(const QString& database) {
  if (database.isEmpty() || database == MainDatabaseName) return QString();
  // The browser shows link names in proper case, which the server folds
  // back; only a part that is no plain identifier needs quotes.
  static const QRegularExpression plain(QStringLiteral("^[A-Za-z][A-Za-z0-9_$#]*$"));
  QStringList parts = database.split(QChar('.'));
  for (QString& part : parts)
    if (!plain.match(part).hasMatch()) part = DoubleQuoted(part);
  return QChar('@') + parts.join(QChar('.'));
}

QString GetOwnerPrefix(const QString& owner) {
  if (owner.isEmpty() || owner == CurrentUser || owner == QStringLiteral("PUBLIC")) return QString();
  return QuoteIdent(owner) + QChar('.');
}

namespace {

void setBackground(QWidget* control, bool readOnly) {
  QWidget* target = control;
  if (auto* area = qobject_cast<QAbstractScrollArea*>(control)) target = area->viewport();
  QPalette palette = control->palette();
  const QColor colour = readOnly ? QColor(0xE0, 0xE0, 0xE0) : QApplication::palette().color(QPalette::Base);
  palette.setColor(QPalette::Base, colour);
  control->setPalette(palette);
  if (target != control) {
    QPalette inner = target->palette();
    inner.setColor(QPalette::Base, colour);
    target->setPalette(inner);
  }
}

// A locked combo box keeps its value: mouse, wheel and keys do not reach it.
// The lock is found again by its name: the combo's other children (its
// model, its view) are QObjects too.
const QString kComboLockName = QStringLiteral("tarvik_combo_lock");

class ComboLock : public QObject {
 public:
  explicit ComboLock(QObject* parent) : QObject(parent) { setObjectName(kComboLockName); }
  bool eventFilter(QObject*, QEvent* event) override {
    switch (event->type()) {
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonDblClick:
      case QEvent::Wheel:
      case QEvent::KeyPress:
        return true;
      default:
        return false;
    }
  }
};

void lockCombo(QComboBox* combo, bool readOnly) {
  combo->setProperty("Locked", readOnly);
  if (combo->lineEdit()) combo->lineEdit()->setReadOnly(readOnly);
  QObject* lock = combo->findChild<QObject*>(kComboLockName, Qt::FindDirectChildrenOnly);
  if (readOnly && !lock) {
    lock = new ComboLock(combo);
    combo->installEventFilter(lock);
  } else if (!readOnly && lock) {
    combo->removeEventFilter(lock);
    delete lock;
  }
}

}  // namespace

void SetControlReadOnly(QWidget* control, bool readOnly) {
  if (!control) throw RuntimeError(ErrObjectNotSet);
  if (auto* text = qobject_cast<QLineEdit*>(control)) {
    text->setReadOnly(readOnly);
  } else if (auto* plain = qobject_cast<QPlainTextEdit*>(control)) {
    plain->setReadOnly(readOnly);
  } else if (auto* rich = qobject_cast<QTextEdit*>(control)) {
    rich->setReadOnly(readOnly);
  } else if (qobject_cast<QLabel*>(control) || qobject_cast<QGroupBox*>(control) ||
             qobject_cast<QCheckBox*>(control)) {
    control->setEnabled(!readOnly);
    return;
  } else if (auto* uiCombo = qobject_cast<ui::ComboBox*>(control)) {
    uiCombo->setLocked(readOnly);
  } else if (auto* combo = qobject_cast<QComboBox*>(control)) {
    lockCombo(combo, readOnly);
  } else {
    control->setEnabled(!readOnly);
  }
  setBackground(control, readOnly);
}

bool TreeNodeExists(ui::TreeView* tree, const QString& key) {
  try {
    return tree && tree->exists(key);
  } catch (...) {
    return false;
  }
}

int32_t CenterOffset(double container, double window) {
  const double difference = std::nearbyint(container - window);  // half to even (default rounding mode)
  return static_cast<int32_t>(difference) / 2;
}

void CenterForm(QWidget* window) {
  if (!window) throw RuntimeError(ErrObjectNotSet);
  if (window->isMinimized() || window->isMaximized()) return;
  QWidget* moved = window;
  QSize area;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(window->parentWidget())) moved = sub;
  if (auto* sub = qobject_cast<QMdiSubWindow*>(moved); sub && sub->mdiArea()) {
    area = sub->mdiArea()->viewport()->size();
  } else if (QScreen* screen = window->screen() ? window->screen() : QApplication::primaryScreen()) {
    area = screen->size();
  }
  // Twips: 15 to a pixel at 96 DPI; the rounding rule is applied in twips.
  constexpr double kTwips = 15.0;
  const QSize size = moved->frameGeometry().size();
  const int left = static_cast<int>(CenterOffset(area.width() * kTwips, size.width() * kTwips) / kTwips);
  const int top = static_cast<int>(CenterOffset(area.height() * kTwips, size.height() * kTwips) / kTwips);
  moved->move(left, top);
}

bool FileExists(const QString& path) {
  if (path.isEmpty()) return false;
  return QFileInfo::exists(path);
}

int32_t GetFileLength(const QString& path) {
  const QFileInfo info(path);
  if (!info.exists() || !info.isFile()) {
    ShowErrorBox(RuntimeErrorText(ErrFileNotFound));
    return 0;
  }
  const qint64 size = info.size();
  if (size > INT32_MAX) {
    ShowErrorBox(RuntimeErrorText(ErrOverflow));
    return 0;
  }
  return static_cast<int32_t>(size);
}

}  // namespace tarvik::core
