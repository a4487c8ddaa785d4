#pragma once
// The security editors on a main window logged on to a fresh demo
// database.

#include <QPushButton>

#include "editors/editor_window_fixture.h"
#include "editors/security/security_windows.h"

namespace tarvik::test {

class SecurityEditorTest : public EditorWindowTest {
 protected:
  void SetUp() override {
    ASSERT_TRUE(db.isValid()) << db.error().toStdString();
    editors::RegisterSecurityWindows();
  }
  // Lines joined by CR LF, each ending with one.
  static QString Lines(std::initializer_list<const char*> parts) {
    QString out;
    for (const char* p : parts) out += QString::fromUtf8(p) + "\r\n";
    return out;
  }
  // A query's rows, columns joined by "|", rows by "\n".
  static QString Rows(const QString& sql) {
    ado::Recordset rs = core::MainConnection->Execute(sql);
    QStringList rows;
    while (!rs.Eof()) {
      QStringList cells;
      for (int c = 0; c < rs.Fields().Count(); ++c) cells << rs.Fields(c).Value().toString();
      rows << cells.join('|');
      rs.MoveNext();
    }
    return rows.join('\n');
  }
};

}  // namespace tarvik::test
