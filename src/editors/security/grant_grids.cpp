/*
 * Builds the three privilege grids in the column layout of one editor shape, fills them from
 * queries, offers choice lists for rows the user adds, and turns the rows into records for the
 * script builders. Grid and twin are paired by row number: the grid holds the present state, the
 * twin the loaded one, and a tick in the records carries both, so a change can be told from an old
 * value. The constructor makes the grids without a parent, so AddGrantPages has to run before
 * LayoutGrantPages, which measures the parent page. Data begin at row 1 and column 1.
 */
#include "editors/security/grant_grids.h"

#include <QRegularExpression>

#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/edit_tracking.h"
#include "editors/security/security_windows.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/ui/vb_types.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

struct Column {
  const char* header;
  int width;
  bool check;
  // A hidden column keeps its index, so the readers can address it by number like a visible one.
  bool hidden;
};

// One column more than listed is made, column 0 being the row marker: the seven object columns
// give eight, and the first one listed lands on index 1, as ObjectGrantCol counts them.
void SetColumns(ui::FlexGrid* grid, ui::FlexGridData* twin, std::initializer_list<Column> columns) {
  grid->setCols(int(columns.size()) + 1);
  grid->setRows(1);
  grid->setFixedRows(1);
  grid->setFixedCols(1);
  grid->setColWidth(0, 360);
  int c = 1;
  for (const Column& col : columns) {
    grid->setTextMatrix(0, c, QString::fromUtf8(col.header));
    grid->setColWidth(c, col.width);
    grid->setFixedAlignment(c, ui::flexAlignCenterCenter);
    if (col.check) {
      grid->setColDataType(c, ui::flexDTBoolean);
    } else {
      grid->setColAlignment(c, ui::flexAlignLeftCenter);
    }
    grid->setColHidden(c, col.hidden);
    ++c;
  }
  CopyGrid(grid, twin);
}

// A loaded name is written as the statement needs it (a plain upper-case
// one bare, the roles CONNECT and RESOURCE included); a typed one as typed.
QString LoadedName(const QString& text, const QString& loaded) { return SecurityNameText(text, text == loaded); }

// A non-zero value is a tick, so 1 and -1 both count.
bool Ticked(double value) { return value != 0; }

// A check box cell now and as its twin held it when loaded.
ScriptField TickCell(const ui::FlexGrid* grid, const ui::FlexGridData* twin, int r, int c, bool loaded) {
  // `loaded` is tested first so that the twin is not read at a row it does not have; such a row
  // then reports that it was not ticked before.
  return TickField(Ticked(grid->valueMatrix(r, c)), loaded && Ticked(twin->valueMatrix(r, c)));
}

}  // namespace

// The type is compared exactly, in upper case as the dictionary writes it. For a type not listed
// the result is empty, and ObjectGridClick then opens no list.
QString ObjectPrivilegeChoices(const QString& type) {
  if (type == QLatin1String("TABLE"))
    return QStringLiteral("|ALTER|DELETE|DEBUG|FLASHBACK|INDEX|INSERT|ON COMMIT REFRESH|QUERY REWRITE|REFERENCES|"
                          "SELECT|UPDATE");
  if (type == QLatin1String("VIEW")) return QStringLiteral("|DELETE|DEBUG|FLASHBACK|INSERT|REFERENCES|SELECT|UNDER|UPDATE");
  if (type == QLatin1String("SEQUENCE")) return QStringLiteral("|ALTER|SELECT");
  if (type == QLatin1String("PROCEDURE") || type == QLatin1String("FUNCTION") || type == QLatin1String("PACKAGE"))
    return QStringLiteral("|EXECUTE|DEBUG");
  if (type == QLatin1String("MATERIALIZED VIEW")) return QStringLiteral("|DELETE|FLASHBACK|INSERT|SELECT|UPDATE");
  if (type == QLatin1String("DIRECTORY")) return QStringLiteral("|READ|WRITE");
  if (type == QLatin1String("LIBRARY")) return QStringLiteral("|EXECUTE");
  if (type == QLatin1String("TYPE")) return QStringLiteral("|EXECUTE|DEBUG|UNDER");
  if (type == QLatin1String("OPERATOR") || type == QLatin1String("INDEXTYPE")) return QStringLiteral("|EXECUTE");
  return QString();
}

// ObjectGridClick binds the text of the name field to P_USERNAME, so the bind name here and there
// must change together.
QString OwnerChoiceQuery() {
  return QStringLiteral("SELECT USERNAME FROM   DBA_USERS WHERE  USERNAME <> :P_USERNAME ORDER BY 1");
}

// The pattern '%BODY' leaves out PACKAGE BODY and TYPE BODY, since privileges are granted on the
// package or type itself. The BIN$ pattern drops the names Oracle gives to objects in the recycle
// bin.
QString ObjectTypeChoiceQuery() {
  return QStringLiteral(
      "SELECT DISTINCT OBJECT_TYPE FROM   DBA_OBJECTS WHERE  OWNER = :P_OWNER AND    OBJECT_TYPE NOT LIKE '%BODY'  "
      "AND    OBJECT_NAME NOT LIKE 'BIN$%==$%' ORDER BY 1");
}

QString ObjectNameChoiceQuery() {
  return QStringLiteral(
      "SELECT DISTINCT OBJECT_NAME FROM   DBA_OBJECTS WHERE  OWNER = :P_OWNER AND    OBJECT_TYPE = :P_TYPE "
      "AND    OBJECT_NAME NOT LIKE 'BIN$%==$%' ORDER BY 1");
}

GrantGridsEditor::GrantGridsEditor(EditorKind kind, Shape shape, const core::EditorRequest& request,
                                   QWidget* parent)
    : EditorSkeleton(std::move(kind), request, parent), shape_(shape) {
  // The editor owns the twin from the start, while the grid gets its parent in AddGrantPages. The
  // twin is named after its grid with Back added, such as fgRoleBack.
  const auto make = [this](ui::FlexGrid*& grid, ui::FlexGridData*& twin, const char* name) {
    grid = new ui::FlexGrid;
    grid->setObjectName(QString::fromLatin1(name));
    twin = new ui::FlexGridData(this);
    twin->setObjectName(QString::fromLatin1(name) + QStringLiteral("Back"));
  };
  make(fgRole, fgRoleBack, "fgRole");
  make(fgSystem, fgSystemBack, "fgSystem");
  make(fgObject, fgObjectBack, "fgObject");
  // The column order must match the readers: RoleGridEntries takes column 2 as granted and 3 as
  // admin, while UserGridRows takes 2 as admin and 3 as default role. Moving a column here without
  // them would put ticks under the wrong meaning.
  if (shape_ == Shape::Role) {
    SetColumns(fgRole, fgRoleBack,
               {{"Role", 3600, false, false},
                {"Granted", 1200, true, false},
                {"Admin Option", 1200, true, false},
                {"Default Role", 1200, true, true}});
    SetColumns(fgSystem, fgSystemBack,
               {{"Privilege", 3600, false, false}, {"Granted", 1200, true, false}, {"Admin Option", 1200, true, false}});
  } else {
    SetColumns(fgRole, fgRoleBack,
               {{"Granted Role", 3000, false, false},
                {"Admin option", 1200, true, false},
                {"Default role", 1200, true, false}});
    SetColumns(fgSystem, fgSystemBack, {{"Privilege", 3000, false, false}, {"Admin option", 1200, true, false}});
  }
  SetColumns(fgObject, fgObjectBack,
             {{"Grantor", 1200, false, false},
              {"Owner", 1200, false, false},
              {"Object Type", 1200, false, false},
              {"Object Name", 1200, false, false},
              {"Privilege", 1200, false, false},
              {"Grantable", 810, true, false},
              {"Hierarchy", 810, true, true}});
  // SetColumns sets no data alignment for check columns, so these two are centred here.
  fgObject->setColAlignment(kObjGrantable, ui::flexAlignCenterCenter);
  fgObject->setColAlignment(kObjHierarchy, ui::flexAlignCenterCenter);

  connect(fgObject, &ui::FlexGrid::BeforeEdit, this, &GrantGridsEditor::GuardObjectEdit);
  connect(fgObject, &ui::FlexGrid::AfterEdit, this, &GrantGridsEditor::CountObjectEdit);
  connect(fgObject, &ui::FlexGrid::Click, this, &GrantGridsEditor::ObjectGridClick);
  // The combo list belongs to the whole grid, not to a cell. It is cleared on the way to another
  // cell, or the owners' list, say, would be offered in the next cell too.
  for (ui::FlexGrid* grid : {fgRole, fgSystem, fgObject})
    connect(grid, &ui::FlexGrid::BeforeRowColChange, this,
            [grid](int, int, int, int, bool*) { grid->setComboList(QString()); });
}

void GrantGridsEditor::AddGrantPages(bool rowButtons) {
  const auto page = [this](const QString& key, const QString& caption, ui::FlexGrid* grid, ui::FlexGridData* twin,
                           bool buttons) {
    // Without row buttons the page is registered with no grid for them to work on, but the grid is
    // still placed in its frame.
    QWidget* frame = AddPage(key, caption, buttons ? grid : nullptr, buttons ? twin : nullptr);
    grid->setParent(frame);
  };
  page(QStringLiteral("role"), QStringLiteral(" Role privileges "), fgRole, fgRoleBack, rowButtons);
  page(QStringLiteral("system"), QStringLiteral(" System privileges "), fgSystem, fgSystemBack, rowButtons);
  page(QStringLiteral("object"), QStringLiteral(" Object privileges "), fgObject, fgObjectBack, true);
}

bool GrantGridsEditor::AddedRow(const ui::FlexGrid* grid, int row) {
  const QString marker = grid->textMatrix(row, 0);
  return marker == core::RowStateNew || marker == core::RowStateInserted;
}

// ---- reading the grids ----

std::vector<GrantEntry> GrantGridsEditor::RoleGridEntries(const ui::FlexGrid* grid, const ui::FlexGridData* twin,
                                                          bool roles) const {
  // No row is skipped, so entry i stands for grid row i + 1, and a faultRow of 4 found in these
  // entries means grid row 5.
  std::vector<GrantEntry> rows;
  for (int r = 1; r < grid->rows(); ++r) {
    // A row past the twin's end has no loaded state, and LoadedName, given an empty string to
    // compare with, treats its name as typed.
    const bool twinRow = r < twin->rows();
    const QString name = grid->textMatrix(r, 1);
    rows.push_back({roles ? LoadedName(name, twinRow ? twin->textMatrix(r, 1) : QString()) : core::TypedPrivilege(name),
                    TickCell(grid, twin, r, 2, twinRow), TickCell(grid, twin, r, 3, twinRow)});
  }
  return rows;
}

std::vector<UserGrantRow> GrantGridsEditor::UserGridRows(const ui::FlexGrid* grid, const ui::FlexGridData* twin,
                                                         bool roles) const {
  std::vector<UserGrantRow> rows;
  for (int r = 1; r < grid->rows(); ++r) {
    // A missing twin row and a twin row with a blank name both give an empty loadedName, and so
    // count as not loaded.
    const QString loadedName = r < twin->rows() ? twin->textMatrix(r, 1) : QString();
    UserGrantRow row;
    row.name = roles ? LoadedName(grid->textMatrix(r, 1), loadedName) : core::TypedPrivilege(grid->textMatrix(r, 1));
    row.loaded = !loadedName.isEmpty();
    // A loaded row marked as deleted has to stay in the grid, hidden. Taking it out would shift
    // the rows below it against the twin, and their ticks would be compared with those of another
    // grant.
    row.deleted = grid->rowHidden(r);
    row.admin = TickCell(grid, twin, r, 2, row.loaded);
    // The system grid of the user shape ends at column 2, so column 3 is read for roles alone.
    if (roles) row.defaultRole = TickCell(grid, twin, r, 3, row.loaded);
    rows.push_back(row);
  }
  return rows;
}

std::vector<ObjectGrant> GrantGridsEditor::ObjectRows() const {
  std::vector<ObjectGrant> rows;
  for (int r = 1; r < fgObject->rows(); ++r) {
    ObjectGrant g;
    const bool twinRow = r < fgObjectBack->rows();
    g.loaded = twinRow && !fgObjectBack->textMatrix(r, kObjName).isEmpty();
    g.deleted = fgObject->rowHidden(r);
    // A loaded grant is named by what the dictionary holds.
    if (g.loaded) {
      // Passing the same text twice makes the comparison in LoadedName hold, so the name is
      // written as a loaded one.
      g.owner = LoadedName(fgObjectBack->textMatrix(r, kObjOwner), fgObjectBack->textMatrix(r, kObjOwner));
      g.object = LoadedName(fgObjectBack->textMatrix(r, kObjName), fgObjectBack->textMatrix(r, kObjName));
      g.privilege = fgObjectBack->textMatrix(r, kObjPrivilege);
    } else {
      g.owner = core::TypedIdent(fgObject->textMatrix(r, kObjOwner));
      g.object = core::TypedIdent(fgObject->textMatrix(r, kObjName));
      g.privilege = core::TypedPrivilege(fgObject->textMatrix(r, kObjPrivilege));
    }
    g.grantable = TickCell(fgObject, fgObjectBack, r, kObjGrantable, g.loaded);
    g.hierarchy = TickCell(fgObject, fgObjectBack, r, kObjHierarchy, g.loaded);
    rows.push_back(g);
  }
  return rows;
}

// ---- the object grid ----

// A loaded grant keeps its grantor, owner, type, object and privilege: they
// name the grant a REVOKE takes back.
void GrantGridsEditor::GuardObjectEdit(int row, int col, bool* cancel) {
  // Columns 1 to 5 are refused on a loaded row, while the option columns 6 and 7 stay open;
  // ObjectGrantChanges turns a change there into statements.
  if (row > 0 && !AddedRow(fgObject, row) && col >= kObjGrantor && col <= kObjPrivilege) {
    *cancel = true;
    return;
  }
  RememberCellValue(fgObject, row, col);
}

void GrantGridsEditor::CountObjectEdit(int row, int col) { CountCellEdit(fgObject, fgObjectBack, row, col); }

void GrantGridsEditor::ShowChoiceList(const QString& list) {
  // The list has to be in place before the edit starts, so that the cell opens with it.
  fgObject->setComboList(list);
  fgObject->editCell();
}

void GrantGridsEditor::ObjectGridClick() {
  if (!GridClicksAct()) return;
  const int row = fgObject->row(), col = fgObject->col();
  // This comes before the return below so that a loaded row can be deleted as well as an added
  // one.
  Toolbar->setButtonEnabled(QStringLiteral("delete"), row > 0);
  if (col < kObjOwner || row < 1 || !AddedRow(fgObject, row)) return;
  try {
    const QString owner = fgObject->textMatrix(row, kObjOwner);
    const QString type = fgObject->textMatrix(row, kObjType);
    const auto read = [](const QString& sql, const core::TextBinds& binds) {
      ado::Recordset rs = core::RunBoundQuery(sql, binds);
      const QString list = core::RecordsetToComboList(rs);
      rs.Close();
      return list;
    };
    switch (col) {
      case kObjOwner:
        // The owners are read on the first click and reused; an empty result is asked for again at
        // the next click.
        if (OwnerListCache.isEmpty())
          OwnerListCache = read(OwnerChoiceQuery(), {{QStringLiteral("P_USERNAME"), txtName->text()}});
        ShowChoiceList(OwnerListCache);
        break;
      case kObjType:
        if (owner.isEmpty()) return;
        if (owner != ObjectListOwner || ObjectTypeListCache.isEmpty() || ObjectListOwner.isEmpty()) {
          ObjectListOwner = owner;
          ObjectTypeListCache = read(ObjectTypeChoiceQuery(), {{QStringLiteral("P_OWNER"), owner}});
          // The cached names belong to the former owner. If they stayed, a row with the new owner
          // and the same type would pass the tests under kObjName and be offered the old owner's
          // objects.
          ObjectListType.clear();
          ObjectNameListCache.clear();
        }
        ShowChoiceList(ObjectTypeListCache);
        break;
      case kObjName:
        if (owner.isEmpty() || type.isEmpty()) return;
        if (owner != ObjectListOwner || type != ObjectListType || ObjectNameListCache.isEmpty() ||
            ObjectListType.isEmpty()) {
          // The name cell may be clicked before the type cell. If the owner went from HR to SCOTT,
          // ObjectListOwner now says SCOTT, and HR's types left in the cache would pass for
          // SCOTT's under kObjType.
          if (owner != ObjectListOwner) {
            ObjectListOwner = owner;
            ObjectTypeListCache.clear();
          }
          ObjectListType = type;
          ObjectNameListCache = read(ObjectNameChoiceQuery(),
                                     {{QStringLiteral("P_OWNER"), owner}, {QStringLiteral("P_TYPE"), type}});
        }
        ShowChoiceList(ObjectNameListCache);
        break;
      case kObjPrivilege:
        // The privileges depend on the type alone and need no query. When there are none, the
        // combo list is cleared and no edit is started.
        if (const QString list = ObjectPrivilegeChoices(type); !list.isEmpty())
          ShowChoiceList(list);
        else
          fgObject->setComboList(QString());
        break;
      default:
        break;
    }
  } catch (const std::exception& e) {
    // This runs as a slot, and an exception must not leave it for Qt's event loop, so a failed
    // query ends in the error box.
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// ---- loading and layout ----

void GrantGridsEditor::FillGrid(ui::FlexGrid* grid, const QString& sql, const core::TextBinds& binds) {
  // One row keeps the heading and drops the former data. The twin is not touched here, yet the
  // readers pair it with the grid by row number, so it has to be brought in line after a load.
  grid->setRows(1);
  ado::Recordset rs = core::RunBoundQuery(sql, binds);
  try {
    core::FillGridFromRecordset(rs, grid, false);
  } catch (...) {
    // The Close below is passed over when filling throws, so the recordset is closed here before
    // the error goes on to the caller.
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  // Sizing starts at column 1, so the marker column keeps its width of 360; a grid with no data
  // keeps the widths from SetColumns.
  if (grid->rows() > 1) grid->autoSize(1, grid->cols() - 1);
}

void GrantGridsEditor::SetGridsEditable(bool editable) {
  for (ui::FlexGrid* grid : {fgRole, fgSystem, fgObject}) {
    grid->setEditable(editable ? ui::flexEDKbdMouse : ui::flexEDNone);
    grid->setBackColor(ui::vbColor(editable ? ui::vbWindowBackground : ui::vbGrey));
  }
}

void GrantGridsEditor::LayoutGrantPages() {
  for (ui::FlexGrid* grid : {fgRole, fgSystem, fgObject}) {
    const QWidget* page = grid->parentWidget();
    // A margin of 60 twips stays on each side: a page 6000 wide gives a grid of 5880 that starts
    // at 60.
    tw::setGeometry(grid, 60, 60, tw::width(page) - 120, tw::height(page) - 120);
  }
}

void GrantGridsEditor::ApplyGridFonts() {
  for (ui::FlexGrid* grid : {fgRole, fgSystem, fgObject}) core::ApplyFontSetting(grid, core::GridFont);
}

void GrantGridsEditor::ShowCreateScript() {
  QString text;
  // A false result means there is no script to show, so no preview opens.
  if (BuildCreateStatement(text)) EditableScriptPreview(text);
}

// The script runs statement by statement, its grants among them.
QStringList GrantGridsEditor::DdlStatements(const QString& ddl, bool /*creating*/) const { return SplitScript(ddl); }

void GrantGridsEditor::ReportApplyFailure(const QString& description) { core::ShowErrorBox(description); }

// An empty script is no apply: nothing to say.
void GrantGridsEditor::ReportNothingToApply() {}

}  // namespace tarvik::editors
