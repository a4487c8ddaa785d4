#include "core/localstore.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>

#include <cmath>

#include "core/jetstore.h"
#include "core/logon.h"
#include "core/mainhooks.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"

namespace tarvik::core {

namespace {

const QString kStorePassword = QStringLiteral("tundra7352");

// A failing statement of a store procedure: the description in a plain
// critical box with the application's title.
void showStoreFailure(const std::exception& e) { MsgBox(ErrorDescription(e), BoxIcon::Critical, AppTitle); }

void closeStore() {
  if (LocalStoreConnection) {
    try {
      CloseConnection(LocalStoreConnection);
    } catch (...) {
    }
  }
}

long execute(const QString& sql) {
  long affected = 0;
  LocalStoreConnection->Execute(sql, &affected);
  return affected;
}

// Deletes the rows with the oldest time while more than ten are left.
void trimToTen(const QString& countSql, const QString& deleteSql) {
  int c = static_cast<int>(std::nearbyint(QueryScalar(countSql, LocalStoreConnection.get()).toDouble()));
  while (c > 10) {
    execute(deleteSql);
    --c;
  }
}

int16_t toInt16(const QString& text) {
  bool ok = false;
  const double value = text.trimmed().toDouble(&ok);
  if (!ok) throw RuntimeError(ErrTypeMismatch);
  const double rounded = std::nearbyint(value);
  if (rounded < INT16_MIN || rounded > INT16_MAX) throw RuntimeError(ErrOverflow);
  return static_cast<int16_t>(rounded);
}

bool toBool(const QString& text) {
  const QString t = text.trimmed();
  if (t.compare(QStringLiteral("True"), Qt::CaseInsensitive) == 0) return true;
  if (t.compare(QStringLiteral("False"), Qt::CaseInsensitive) == 0) return false;
  bool ok = false;
  const double value = t.toDouble(&ok);
  if (!ok) throw RuntimeError(ErrTypeMismatch);
  return value != 0;
}

QString flagText(bool on) { return on ? QStringLiteral("True") : QStringLiteral("False"); }

FontSetting* fontOf(const QString& itemName) {
  if (itemName == QStringLiteral("Object")) return &ObjectFont;
  if (itemName == QStringLiteral("Editor")) return &EditorFont;
  if (itemName == QStringLiteral("Text")) return &TextFont;
  if (itemName == QStringLiteral("Grid")) return &GridFont;
  return nullptr;
}

void assignFontField(FontSetting& font, const QString& child, const QString& value) {
  if (child == QStringLiteral("Name")) font.FontName = value;
  else if (child == QStringLiteral("Size")) font.FontSize = toInt16(value);
  else if (child == QStringLiteral("Bold")) font.Bold = toBool(value);
  else if (child == QStringLiteral("Italic")) font.Italic = toBool(value);
  else if (child == QStringLiteral("Strikethrough")) font.Strikethrough = toBool(value);
  else if (child == QStringLiteral("Underline")) font.Underline = toBool(value);
}

}  // namespace

QString LocalStoreConnectionString() {
  return QStringLiteral("Provider=Microsoft.Jet.OLEDB.4.0;Data Source=") + ProgramFolder +
         QStringLiteral("oracle;Persist Security info=False;jet oledb:database password=") + kStorePassword;
}

bool OpenLocalStore(std::shared_ptr<ado::Connection>& connection) {
  try {
    EnsureLocalStoreFile(ProgramFolder + QStringLiteral("oracle"));
    connection = std::make_shared<ado::Connection>();
    connection->setConnectionString(LocalStoreConnectionString());
    connection->setConnectionTimeout(10);
    connection->Open();
    RegisterJetFunctions(*connection);
    return true;
  } catch (const std::exception& e) {
    ShowErrorBox(ErrorDescription(e));
    return false;
  }
}

int32_t LoadLogonHistory(QueryTable& table) {
  if (!OpenLocalStore(LocalStoreConnection)) return 0;
  SqlBuffer = QStringLiteral("SELECT  UserName, ");
  SqlBuffer += QStringLiteral("        Password, ");
  SqlBuffer += QStringLiteral("        DataSource, ");
  SqlBuffer += QStringLiteral("        ConnectAs, ");
  SqlBuffer += QStringLiteral("        LastConnected ");
  SqlBuffer += QStringLiteral("FROM    Logon ");
  SqlBuffer += QStringLiteral("ORDER BY LastConnected DESC ");
  const int32_t n = QueryToArray(SqlBuffer, table, LocalStoreConnection.get());
  closeStore();
  return n;
}

void RefreshLogonMenu() {
  QueryTable table;
  const int32_t n = LoadLogonHistory(table);
  if (n <= 0) return;
  std::vector<DropDownEntry> entries;
  for (int32_t i = 1; i <= n; ++i) {
    const auto& row = table[static_cast<size_t>(i)];
    entries.push_back({row[1] + QChar('@') + row[3], row[2]});
  }
  if (const auto& fill = mainWindowHooks().FillLogonMenu) fill(entries);
}

void RefreshRecentFileMenu() {
  if (!OpenLocalStore(LocalStoreConnection)) return;
  SqlBuffer = QStringLiteral("SELECT  [OpenFile], ");
  SqlBuffer += QStringLiteral("        [OpenType] ");
  SqlBuffer += QStringLiteral("FROM    [Open] ");
  SqlBuffer += QStringLiteral("ORDER BY [OpenDate] DESC ");
  QueryTable table;
  const int32_t n = QueryToArray(SqlBuffer, table, LocalStoreConnection.get());
  if (n > 0) {
    std::vector<DropDownEntry> entries;
    for (int32_t i = 1; i <= n; ++i) entries.push_back({table[static_cast<size_t>(i)][1], table[static_cast<size_t>(i)][2]});
    if (const auto& fill = mainWindowHooks().FillRecentFiles) fill(entries);
  }
  closeStore();
}

void SaveLogon(const QString& userName, const QString& password, const QString& dataSource) {
  if (!OpenLocalStore(LocalStoreConnection)) return;
  try {
    const QString u = EscapeLiteral(userName);
    const QString p = EscapeLiteral(password);
    const QString d = EscapeLiteral(dataSource);
    SqlBuffer = QStringLiteral("   UPDATE  Logon ");
    SqlBuffer += QStringLiteral("   SET     DataSource          = '") + d + QStringLiteral("', ");
    SqlBuffer += QStringLiteral("           UserName            = '") + u + QStringLiteral("', ");
    SqlBuffer += QStringLiteral("           [Password]          = '") + p + QStringLiteral("', ");
    SqlBuffer += QStringLiteral("           LastConnected       = Now() ");
    SqlBuffer += QStringLiteral("   WHERE   ucase(DataSource)   = '") + EscapeLiteral(dataSource.toUpper()) + QStringLiteral("' ");
    SqlBuffer += QStringLiteral("   AND     ucase(UserName)     = '") + EscapeLiteral(userName.toUpper()) + QStringLiteral("' ");
    if (execute(SqlBuffer) == 0) {
      SqlBuffer = QStringLiteral("   INSERT INTO Logon ");
      SqlBuffer += QStringLiteral("          (DataSource, UserName, [Password])");
      SqlBuffer += QStringLiteral("       VALUES (");
      SqlBuffer += QStringLiteral("           '") + d + QStringLiteral("', ");
      SqlBuffer += QStringLiteral("           '") + u + QStringLiteral("', ");
      SqlBuffer += QStringLiteral("           '") + p + QStringLiteral("') ");
      execute(SqlBuffer);
    }
    trimToTen(QStringLiteral("   SELECT  count(*) ") + QStringLiteral("   FROM    Logon "),
              QStringLiteral("   DELETE FROM Logon ") +
                  QStringLiteral("   WHERE   LastConnected   = ( SELECT min(LastConnected) FROM Logon ) "));
  } catch (const std::exception& e) {
    showStoreFailure(e);
    closeStore();
    return;
  }
  closeStore();
  RefreshLogonMenu();
}

void SaveRecentFile(const QString& path, const QString& openType) {
  if (!OpenLocalStore(LocalStoreConnection)) return;
  try {
    SqlBuffer = QStringLiteral("   UPDATE  [Open] ");
    SqlBuffer += QStringLiteral("   SET     [OpenType]          = ") + openType + QStringLiteral(", ");
    SqlBuffer += QStringLiteral("           [OpenDate]          = Now() ");
    SqlBuffer += QStringLiteral("   WHERE   ucase([OpenFile])   = '") + EscapeLiteral(path.toUpper()) + QStringLiteral("' ");
    if (execute(SqlBuffer) == 0) {
      SqlBuffer = QStringLiteral("   INSERT INTO [Open] ");
      SqlBuffer += QStringLiteral("          ([OpenFile], [OpenType])");
      SqlBuffer += QStringLiteral("       VALUES ('") + EscapeLiteral(path) + QStringLiteral("', ") + openType +
                   QStringLiteral(") ");
      execute(SqlBuffer);
    }
    trimToTen(QStringLiteral("   SELECT  count(*) ") + QStringLiteral("   FROM    [Open] "),
              QStringLiteral("   DELETE FROM [Open] ") +
                  QStringLiteral("   WHERE   [OpenDate]      = ( SELECT min([OpenDate]) FROM [Open] ) "));
  } catch (const std::exception& e) {
    showStoreFailure(e);
    closeStore();
    return;
  }
  closeStore();
  RefreshRecentFileMenu();
}

void SaveFontSetting(const FontSetting& font) {
  if (!OpenLocalStore(LocalStoreConnection)) return;
  try {
    LocalStoreConnection->BeginTrans();
    const std::pair<QString, QString> properties[] = {
        {QStringLiteral("Name"), font.FontName},
        {QStringLiteral("Size"), QString::number(font.FontSize)},
        {QStringLiteral("Bold"), flagText(font.Bold)},
        {QStringLiteral("Italic"), flagText(font.Italic)},
        {QStringLiteral("Strikethrough"), flagText(font.Strikethrough)},
        {QStringLiteral("Underline"), flagText(font.Underline)},
    };
    const QString item = EscapeLiteral(font.ItemName);
    for (const auto& [child, value] : properties) {
      SqlBuffer = QStringLiteral("   UPDATE  Item ");
      SqlBuffer += QStringLiteral("   SET     ItemValue           = '") + EscapeLiteral(value) + QStringLiteral("' ");
      SqlBuffer += QStringLiteral("   WHERE   ItemGroup           = 'Font' ");
      SqlBuffer += QStringLiteral("   AND     ItemName            = '") + item + QStringLiteral("' ");
      SqlBuffer += QStringLiteral("   AND     ItemChild           = '") + child + QStringLiteral("' ");
      if (execute(SqlBuffer) == 0) {
        SqlBuffer = QStringLiteral("   INSERT INTO Item ");
        SqlBuffer += QStringLiteral("          (ItemGroup, itemName, itemChild, ItemValue)");
        SqlBuffer += QStringLiteral("       VALUES ");
        SqlBuffer += QStringLiteral("          ('Font', '") + item + QStringLiteral("', '") + child +
                     QStringLiteral("', '") + EscapeLiteral(value) + QStringLiteral("') ");
        execute(SqlBuffer);
      }
    }
    LocalStoreConnection->CommitTrans();
  } catch (const std::exception& e) {
    try {
      LocalStoreConnection->RollbackTrans();
    } catch (...) {
    }
    showStoreFailure(e);
  }
  closeStore();
}

void LoadFontSettings() {
  ObjectFont.ItemName = QStringLiteral("Object");
  EditorFont.ItemName = QStringLiteral("Editor");
  TextFont.ItemName = QStringLiteral("Text");
  GridFont.ItemName = QStringLiteral("Grid");
  if (!OpenLocalStore(LocalStoreConnection)) return;
  ado::Recordset rs;
  try {
    SqlBuffer = QStringLiteral("   SELECT  ItemName, ");
    SqlBuffer += QStringLiteral("           ItemChild, ");
    SqlBuffer += QStringLiteral("           ItemValue ");
    SqlBuffer += QStringLiteral("   FROM    Item ");
    SqlBuffer += QStringLiteral("   WHERE   ItemGroup   = 'Font' ");
    rs.setCursorLocation(ado::adUseClient);
    rs.Open(SqlBuffer, *LocalStoreConnection, ado::adOpenStatic, ado::adLockOptimistic, ado::adCmdText);
    static const QStringList children = {QStringLiteral("Name"), QStringLiteral("Size"), QStringLiteral("Bold"),
                                         QStringLiteral("Italic"), QStringLiteral("Strikethrough"),
                                         QStringLiteral("Underline")};
    while (!rs.Eof()) {
      const QString name = rs.Fields(0).IsNull() ? QString() : rs.Fields(0).Text();
      const QString child = rs.Fields(1).IsNull() ? QString() : rs.Fields(1).Text();
      FontSetting* font = fontOf(name);
      if (font && children.contains(child)) {
        assignFontField(*font, child, rs.Fields(2).IsNull() ? QString() : rs.Fields(2).Text());
      }
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    try {
      if (rs.State() != ado::adStateClosed) rs.Close();
    } catch (...) {
    }
    showStoreFailure(e);
  }
  closeStore();
}

}  // namespace tarvik::core
