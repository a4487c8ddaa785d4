/*
 * Collects the options for Oracle's exp utility and turns them into parameter-file text, and such
 * text back into options. Choosing a scope fills the tree through LoadScopeTree; under scope Table
 * an owner starts with a placeholder child, which LoadOwnerTables swaps for real tables on
 * expansion. Node tags tell the kinds apart: U for a top-level entry, X for a placeholder, T for a
 * table. State copies the controls into an ExportParameters for the text builder.
 * ReadParameterText goes the other way and must select the scope before it can check nodes, since
 * the nodes come from the scope.
 */
#include "exportimport/frm_export.h"

#include <QApplication>
#include <QLabel>

#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "exportimport/frm_import.h"
#include "platform/ado/recordset.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tree_view.h"
#include "platform/ui/twips.h"

namespace tarvik::exportimport {


namespace {

// Gives each owner that has at least one table listed in ALL_TABLES, once.
const QString kOwnerQuery = QStringLiteral("SELECT OWNER \r\nFROM   ALL_TABLES \r\nGROUP  BY OWNER \r\nORDER  BY OWNER");

// Built on each call, so it takes the view name as it stands then. The EXISTS test leaves out
// users that own nothing in that view.
QString UserQuery() {
  return "SELECT USERNAME \r\nFROM   ALL_USERS a \r\nWHERE  EXISTS (SELECT  1 \r\n               FROM    " +
         core::ObjectsViewName + " b \r\n               WHERE   b.OWNER = a.USERNAME) \r\nORDER BY USERNAME ";
}

const QString kTablespaceQuery = QStringLiteral("SELECT TABLESPACE_NAME FROM USER_TABLESPACES ORDER BY TABLESPACE_NAME");

// ICON_TYPE is the tail of a picture name: a partitioned table with status INVALID gives
// _partition_error. The first matching case wins, so an index-organized table that is also
// partitioned shows as iot. The outer joins keep a table that has no row in ALL_TABLES or
// ALL_EXTERNAL_TABLES, and the BIN$ filter drops recycle-bin names.
const QString kOwnerTablesQuery = QStringLiteral(
    "SELECT a.OBJECT_NAME as NAME, \r\n"
    "       '_' || (case when b.IOT_TYPE IS NOT NULL then 'iot' \r\n"
    "            when b.CLUSTER_NAME IS NOT NULL then 'cluster' \r\n"
    "            when b.TEMPORARY = 'Y' then 'temporary' \r\n"
    "            when b.PARTITIONED = 'YES' then 'partition' \r\n"
    "            when c.OWNER IS NOT NULL then 'external' \r\n"
    "            else 'normal' end) || \r\n"
    "           decode(a.STATUS, 'INVALID', '_error', '') as ICON_TYPE \r\n"
    "FROM   ALL_EXTERNAL_TABLES c, \r\n"
    "       ALL_TABLES b, \r\n"
    "       ALL_OBJECTS a \r\n"
    "WHERE  c.OWNER (+) = a.OWNER \r\n"
    "AND    c.TABLE_NAME (+) = a.OBJECT_NAME \r\n"
    "AND    b.OWNER (+) = a.OWNER \r\n"
    "AND    b.TABLE_NAME (+) = a.OBJECT_NAME \r\n"
    "AND    a.OWNER = :P_OWNER \r\n"
    "AND    a.OBJECT_TYPE = 'TABLE' \r\n"
    "AND    a.OBJECT_NAME NOT LIKE 'BIN$%==$%' \r\n"
    "AND    a.SUBOBJECT_NAME IS NULL \r\n"
    "ORDER BY a.OBJECT_NAME ");

QString TrimRight(QString s) {
  while (s.endsWith(' ')) s.chop(1);
  return s;
}

// Restores the tree and the pointer on every way out of a load.
struct TreeLoadGuard {
  ui::TreeView* tree;
  // The tree is hidden so that adding many nodes does not repaint it each time. Qt stacks override
  // cursors, so this one call needs exactly one restore.
  explicit TreeLoadGuard(ui::TreeView* t) : tree(t) {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    tree->hide();
  }
  ~TreeLoadGuard() {
    tree->show();
    QApplication::restoreOverrideCursor();
  }
};

// The caption stays empty because a separate label is placed beside the box. Sizes are in twips:
// 195 is 13 pixels at 96 dpi.
ui::CheckBox* OptionBox(QWidget* parent, int left, int top) {
  auto* box = new ui::CheckBox(QString(), parent);
  ui::Twips::setGeometry(box, left, top, 195, 195);
  return box;
}

ui::TextBox* OptionText(QWidget* parent, int left, int top, int width = 750) {
  auto* box = new ui::TextBox(parent);
  ui::Twips::setGeometry(box, left, top, width, 300);
  return box;
}

}  // namespace

frmExport::frmExport(QWidget* parent)
    : UtilityWindow(QStringLiteral("Export"), QStringLiteral("exp"), QStringLiteral(".exp"), parent) {
  setObjectName("frmExport");
  QWidget* page = General();
  QLabel* scope = Label(page, "Scope", 990, 540);
  ui::ComboBox* scopeBox = AddScopeBox();
  ui::LevelWithField(scope, scopeBox);
  connect(scopeBox, &ui::ComboBox::Click, this, &frmExport::LoadScopeTree);

  tvwObject_ = new ui::TreeView(page);
  tvwObject_->setCheckboxes(true);
  tvwObject_->setImageList(&ui::ImageList1());
  ui::Twips::move(tvwObject_, 60, 870);
  connect(tvwObject_, &ui::TreeView::Expand, this, &frmExport::LoadOwnerTables);
  connect(tvwObject_, &ui::TreeView::NodeCheck, this, &frmExport::tvwObject_NodeCheck);
  connect(tvwObject_, &ui::TreeView::MouseUp, this, [this] { tvwObject_MouseUp(); });

  fraOption_ = new QWidget(page);
  ui::Twips::resize(fraOption_, 7050, 1935);
  chkRows_ = OptionBox(fraOption_, 1290, 150);
  chkGrants_ = OptionBox(fraOption_, 1290, 420);
  chkConstraints_ = OptionBox(fraOption_, 1290, 690);
  chkIndexes_ = OptionBox(fraOption_, 1290, 960);
  chkTriggers_ = OptionBox(fraOption_, 1290, 1230);
  chkDirect_ = OptionBox(fraOption_, 3240, 150);
  chkConsistent_ = OptionBox(fraOption_, 3240, 510);
  chkRecord_ = OptionBox(fraOption_, 3240, 870);
  chkCompress_ = OptionBox(fraOption_, 3240, 1230);
  txtBuffer_ = OptionText(fraOption_, 5310, 90);
  txtRecordLength_ = OptionText(fraOption_, 5310, 450);
  txtFeedback_ = OptionText(fraOption_, 5310, 810);
  cboStatistics_ = new ui::ComboBox(fraOption_);
  cboStatistics_->setStyle(ui::vbComboDropdown);
  ui::Twips::setGeometry(cboStatistics_, 5310, 1170, 1200, 300);
  for (const char* s : {"ESTIMATE", "COMPUTE", "NONE"}) cboStatistics_->addItem(s);
  txtQuery_ = new ui::RichTextBox(fraOption_);
  ui::Twips::setGeometry(txtQuery_, 660, 1530, 6225, 330);
  // Each caption takes its place from its control, 60 twips to the left and 30 down: Rows at 1290,
  // 150 asks for a label at 1230, 180. Moving a control therefore moves its caption too.
  const std::pair<QWidget*, const char*> labels[] = {
      {chkRows_, "Rows"},          {chkGrants_, "Grants"},      {chkConstraints_, "Constraints"},
      {chkIndexes_, "Indexes"},    {chkTriggers_, "Triggers"},  {chkDirect_, "Direct"},
      {chkConsistent_, "Consistent"}, {chkRecord_, "Record"},   {chkCompress_, "Compress"},
      {txtBuffer_, "Buffer"},      {txtRecordLength_, "Record Length"}, {txtFeedback_, "Feedback"},
      {cboStatistics_, "Statistics"}};
  for (const auto& [control, text] : labels)
    ui::LevelWithField(Label(fraOption_, text, ui::Twips::left(control) - 60, ui::Twips::top(control) + 30), control);
  Label(fraOption_, "Query", 150, 1590, false);
  connect(chkDirect_, &ui::CheckBox::Click, this, &frmExport::ApplyQueryRule);
  // Read-only until ApplyQueryRule finds scope Table with Direct off.
  core::SetControlReadOnly(txtQuery_, true);
}

// HR gives XHR\, which cannot equal a table key either, because a table key has the table's name
// after the backslash.
QString frmExport::PlaceholderKey(const QString& owner) {
  // A trailing "\" keeps it apart from an owner named "X" + owner.
  return "X" + owner + "\\";
}

void frmExport::SetDefaults() {
  ResetDumpAndScope("USER");
  // These settings, down to ESTIMATE, are the ones for which BuildExportParameterText writes no
  // item. Change a default here and the builder's conditions have to change with it.
  for (ui::CheckBox* on : {chkRows_, chkGrants_, chkConstraints_, chkIndexes_, chkTriggers_}) on->setValue(1);
  chkDirect_->setValue(0);
  chkConsistent_->setValue(0);
  chkRecord_->setValue(1);
  chkCompress_->setValue(1);
  txtBuffer_->setText(QString());
  txtRecordLength_->setText(QString());
  txtFeedback_->setText(QString());
  cboStatistics_->setText("ESTIMATE");
  txtLog()->setText(QString());
}

void frmExport::ApplyFonts() {
  // The list type is spelled out because the controls are of different classes, from which a plain
  // braced list could not deduce one.
  for (QWidget* w : std::initializer_list<QWidget*>{txtDumpFile(), cboScope(), txtBuffer_, txtRecordLength_,
                                                     txtFeedback_, cboStatistics_})
    core::ApplyFontSetting(w, core::TextFont);
  core::ApplyFontSetting(txtQuery_, core::EditorFont);
  core::ApplyFontSetting(txtLog(), core::EditorFont);
  core::ApplyFontSetting(tvwObject_, core::ObjectFont);
  update();
}

void frmExport::LoadScopeTree() {
  const QString scope = cboScope()->text();
  // The tag holds the scope last handled. Clicking the same scope again must not rebuild the tree,
  // or the user's check marks would be lost.
  if (scope == cboScope()->tag()) return;
  try {
    // Declared inside the try block, so the tree and the pointer are back before the catch block
    // shows its message.
    TreeLoadGuard guard(tvwObject_);
    cboScope()->setTag(scope);
    tvwObject_->removeAll();
    // The noted key belongs to a node that has just been removed.
    pendingUncheckKey_.clear();
    QString sql;
    if (scope == QLatin1String("Table"))
      sql = kOwnerQuery;
    else if (scope == QLatin1String("User"))
      sql = UserQuery();
    else if (scope == QLatin1String("Tablespace"))
      sql = kTablespaceQuery;
    // Scope Full has no query, so the tree stays empty for it.
    if (!sql.isEmpty()) {
      ado::Recordset rs = core::RunBoundQuery(sql, {});
      while (!rs.Eof()) {
        const QString name = TrimRight(core::FieldText(rs.Fields(0)));
        if (scope == QLatin1String("Table")) {
          // The name serves as both key and text, which lets CheckNode find an entry by the name
          // read from a parameter file.
          tvwObject_->add(name, name, "user")->setTag("U");
          // Without a child the owner could not be expanded, and expanding is what loads its
          // tables.
          tvwObject_->add(name, ui::tvwChild, PlaceholderKey(name), "table")->setTag("X");
        } else {
          tvwObject_->add(name, name, scope == QLatin1String("User") ? "user" : "tablespace")->setTag("U");
        }
        rs.MoveNext();
      }
      rs.Close();
    }
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
  // Runs after a failed load too, so the query box still follows the chosen scope.
  ApplyQueryRule();
}

// Works once per owner: after the placeholder is gone the first child is a table or missing, and
// later expansions return at once.
void frmExport::LoadOwnerTables(ui::TreeNode* node) {
  ui::TreeNode* first = node ? node->child() : nullptr;
  if (!first || first->tag() != QLatin1String("X")) return;
  TreeLoadGuard guard(tvwObject_);
  // The node behind first is gone after this, so first must not be used below.
  tvwObject_->remove(first->key());
  // Lives outside the try block so that the catch block can close it.
  ado::Recordset rs;
  try {
    rs = core::RunBoundQuery(kOwnerTablesQuery, {{"P_OWNER", node->text()}});
    while (!rs.Eof()) {
      const QString name = core::FieldText(rs.Fields("NAME"));
      // The owner in the key keeps tables of the same name apart: HR\EMP and OE\EMP.
      // ReadParameterText builds the same key to find the node.
      ui::TreeNode* table = tvwObject_->add(node->key(), ui::tvwChild, node->text() + "\\" + name, name);
      table->setTag("T");
      // Has its own try block so that one missing picture does not end the load of the remaining
      // tables.
      try {
        table->setImage("table" + core::FieldText(rs.Fields("ICON_TYPE")));
      } catch (const std::exception&) {
        // The node stays without a picture.
      }
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// Mirrors the builder, which writes QUERY only for scope Table with Direct off. Text already typed
// stays in the box while it is read-only.
void frmExport::ApplyQueryRule() {
  core::SetControlReadOnly(txtQuery_, !(cboScope()->text() == QLatin1String("Table") && chkDirect_->value() == 0));
}

// Under scope Table only the tables count as a selection, so a checked owner is noted here and
// unchecked again by tvwObject_MouseUp. Under the other scopes the top-level nodes are the
// selection and keep their marks.
void frmExport::tvwObject_NodeCheck(ui::TreeNode* node) {
  if (node->checked() && node->tag() == QLatin1String("U") && cboScope()->text() == QLatin1String("Table"))
    pendingUncheckKey_ = node->key();
}

void frmExport::tvwObject_MouseUp() {
  if (pendingUncheckKey_.isEmpty()) return;
  // Should this raise NodeCheck again, the handler ignores it, because the node is then unchecked.
  if (tvwObject_->exists(pendingUncheckKey_)) tvwObject_->node(pendingUncheckKey_)->setChecked(false);
  pendingUncheckKey_.clear();
}

ExportParameters frmExport::State() const {
  ExportParameters p;
  p.dumpFile = txtDumpFile()->text();
  p.scope = cboScope()->text();
  for (ui::TreeNode* n : tvwObject_->nodes()) {
    if (!n->checked()) continue;
    // A checked HR\EMP adds the pair HR, EMP to tables and EMP to names. The builder reads tables
    // for scope Table, and names for User and Tablespace.
    if (n->tag() == QLatin1String("T") && n->parentNode()) p.tables.push_back({n->parentNode()->text(), n->text()});
    p.names << n->text();
  }
  p.rows = chkRows_->value();
  p.grants = chkGrants_->value();
  p.constraints = chkConstraints_->value();
  p.indexes = chkIndexes_->value();
  p.triggers = chkTriggers_->value();
  p.direct = chkDirect_->value();
  p.consistent = chkConsistent_->value();
  p.record = chkRecord_->value();
  p.compress = chkCompress_->value();
  p.buffer = txtBuffer_->text();
  p.recordLength = txtRecordLength_->text();
  p.feedback = txtFeedback_->text();
  p.statistics = cboStatistics_->text();
  p.query = txtQuery_->text();
  return p;
}

ParameterBuild frmExport::BuildText(bool withPassword) {
  return BuildExportParameterText(State(), SessionLogon(), withPassword);
}

// The node must already be loaded. Its key is the plain name at the top level and owner\table
// below it.
void frmExport::CheckNode(const QString& key) { tvwObject_->node(key)->setChecked(true); }

// Plain options go straight to their controls through the maps; the last lambda takes the keys
// that need more work. It returns false for a key it does not handle and reports through ok
// whether the value could be taken.
void frmExport::ReadParameterText(const QString& text) {
  using Form = ParameterTokenizer::Form;
  // Accepts (A,B) as two items and a bare A as one. The items still carry blanks and quotes, so
  // they go through CleanItem before use.
  auto takeList = [](ParameterTokenizer& t, QStringList* items) {
    QString value;
    if (t.ValueForm() == Form::List) {
      if (!t.TakeList(&value)) return false;
      *items = value.split(',');
      return true;
    }
    if (!t.TakeFilledBare(&value)) return false;
    *items = QStringList{value};
    return true;
  };
  ReadParameters(
      text,
      {{"ROWS", chkRows_},
       {"GRANTS", chkGrants_},
       {"CONSTRAINTS", chkConstraints_},
       {"INDEXES", chkIndexes_},
       {"TRIGGERS", chkTriggers_},
       {"DIRECT", chkDirect_},
       {"CONSISTENT", chkConsistent_},
       {"RECORD", chkRecord_},
       {"COMPRESS", chkCompress_}},
      {{"BUFFER", txtBuffer_}, {"RECORDLENGTH", txtRecordLength_}, {"FEEDBACK", txtFeedback_}}, cboStatistics_,
      [&](ParameterTokenizer& t, const QString& key, bool* ok) {
        QString value;
        QStringList items;
        if (key == QLatin1String("TABLES")) {
          *ok = takeList(t, &items);
          if (*ok) {
            // Comes before the loop because the tree must hold the owners by then.
            SelectScope("Table");
            for (const QString& item : items) {
              const qsizetype dot = item.indexOf('.');
              // A table without its owner belongs to the file's user.
              const QString owner = dot >= 0 ? CleanItem(item.left(dot)) : parameterUser_;
              const QString table = CleanItem(dot >= 0 ? item.mid(dot + 1) : item);
              // The owner's tables are loaded on expansion; before that the tree has only the
              // placeholder and CheckNode would have no such key to find.
              tvwObject_->node(owner)->setExpandedState(true);
              CheckNode(owner + "\\" + table);
            }
          }
        } else if (key == QLatin1String("OWNER") || key == QLatin1String("TABLESPACES")) {
          *ok = takeList(t, &items);
          if (*ok) {
            SelectScope(key == QLatin1String("OWNER") ? "User" : "Tablespace");
            for (const QString& item : items) CheckNode(CleanItem(item));
          }
        } else if (key == QLatin1String("FULL")) {
          *ok = t.TakeFilledBare(&value);
          if (*ok && value.toUpper() == QLatin1String("Y")) SelectScope("Full");
        } else if (key == QLatin1String("QUERY")) {
          *ok = t.ValueForm() == Form::Quoted && t.TakeQuoted(&value);
          if (*ok) txtQuery_->setText(value);
        } else {
          return false;
        }
        return true;
      });
}

void frmExport::LayoutGeneral() {
  // The layout can be asked for before the constructor has made the frame.
  if (!fraOption_) return;
  const int w = ui::Twips::width(General()), h = ui::Twips::height(General());
  // The options keep their height at the bottom and the tree takes the rest. On a page 6000 high
  // the frame starts at 4065 and the tree gets 3195, from 870 down to 4065.
  ui::Twips::move(fraOption_, 60, h - ui::Twips::height(fraOption_));
  ui::Twips::setGeometry(tvwObject_, 60, 870, w - 120, h - ui::Twips::height(fraOption_) - 870);
}

// Only stores the factories; a window is made when one of them is called, and it starts without a
// parent.
void RegisterExportImportWindows() {
  editors::RegisterEditorWindow(QStringLiteral("frmExport"), [] { return new frmExport; });
  editors::RegisterEditorWindow(QStringLiteral("frmImport"), [] { return new frmImport; });
}

}  // namespace tarvik::exportimport
