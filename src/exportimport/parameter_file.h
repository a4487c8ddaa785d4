#pragma once
// The exp and imp parameter files the export and import windows write and
// read: pure builders from a plain state, and the tokenizer the readers
// share. No widget is touched here.

#include <QList>
#include <QString>
#include <QStringList>

namespace tarvik::exportimport {

// The logon written as the first item.
struct ParameterLogon {
  QString user;
  QString password;
  QString dataSource;
};

// The dump file's path without the file name's extension; a dot in a
// folder name is not an extension.
QString DumpFileBaseOf(const QString& dumpFile);

// Check-box values as the windows keep them.
enum CheckValue : int { Unchecked = 0, Checked = 1, Grayed = 2 };

struct ExportParameters {
  struct Table {
    QString owner;
    QString name;
  };
  QString dumpFile;
  QString scope;  // "Table", "User", "Full", "Tablespace", or anything else
  QList<Table> tables;  // the checked table nodes in tree order
  QStringList names;    // the checked user or tablespace nodes in tree order
  int rows = Checked, grants = Checked, constraints = Checked, indexes = Checked, triggers = Checked;
  int direct = Unchecked, consistent = Unchecked, record = Checked, compress = Checked;
  QString buffer, recordLength, feedback;
  QString statistics = QStringLiteral("ESTIMATE");
  QString query;
};

struct ImportParameters {
  QString dumpFile;
  QString scope;
  QString fromUser, toUser, tables;
  int rows = Checked, grants = Checked, constraints = Checked, indexes = Checked;
  int commit = Unchecked, ignore = Unchecked, show = Unchecked, destroy = Unchecked;
  QString buffer, recordLength, feedback;
  QString statistics = QStringLiteral("ALWAYS");
};

// A build either gives the file's text or the notice that refused it.
struct ParameterBuild {
  bool ok = false;
  QString notice;        // set when refused
  QString text;          // lines joined by CR LF, none after the last
  QString dumpFileBase;  // set once the dump file name has been taken
  QString parameterFile; // base + ".exp" / ".imp"
  QString logFile;       // base + ".log"
};

// `withPassword` false leaves the password out of USERID ("USER/@DB"):
// copies the user keeps must not hold it.
ParameterBuild BuildExportParameterText(const ExportParameters& p, const ParameterLogon& logon,
                                        bool withPassword = true);
ParameterBuild BuildImportParameterText(const ImportParameters& p, const ParameterLogon& logon,
                                        bool withPassword = true);

// The readers' cutting of a file into keys and values. Positions follow
// the file's rules: a quoted value runs to the next double quote, a list
// to the next ")", a bare value to the next blank.
class ParameterTokenizer {
 public:
  // CR LF, CR and LF become blanks; the text is trimmed.
  explicit ParameterTokenizer(const QString& fileText);

  // The next key in upper case (blanks before "=" stay); false when the
  // text is empty or holds no "=".
  bool NextKey(QString* key);

  enum class Form { Bare, Quoted, List };
  // The form of the value after the current "=".
  Form ValueForm() const;
  // Each takes the value in its form and moves on; false for a bad value
  // (no closing quote or parenthesis). A bare value may be empty.
  bool TakeBare(QString* value);
  bool TakeQuoted(QString* value);
  bool TakeList(QString* listText);
  // Whichever form the value has.
  bool TakeAny(QString* value);
  // A bare value that is not empty.
  bool TakeFilledBare(QString* value) { return TakeBare(value) && !value->isEmpty(); }
  // A quoted value, or a bare one that is not empty.
  bool TakeQuotedOrBare(QString* value) { return ValueForm() == Form::Quoted ? TakeQuoted(value) : TakeFilledBare(value); }

 private:
  void moveTo(qsizetype next);  // 1-based; 0 ends the text
  QString text_;
  qsizetype eq_ = -1;  // 0-based index of the current "="
};

// An item or bare value in upper case without double quotes, trimmed.
QString CleanItem(const QString& item);

// The notices the readers show, for a key.
QString BadValueNotice(const QString& key);
QString UnknownKeyNotice(const QString& key);
QString OtherUserNotice(const QString& sessionUser, const QString& fileUser);

}  // namespace tarvik::exportimport
