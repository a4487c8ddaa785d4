/*
 * Collects the options for Oracle's imp utility and turns them into parameter-file text, and such
 * text back into options. The scope decides which of the three name boxes can be edited, and
 * ApplyScopeRule sets this whenever another scope is clicked. State copies the controls as they
 * stand, and BuildText passes that copy with the session's logon to the builder, which does the
 * checking. ReadParameterText fills the controls from a file and picks the scope from the keys it
 * meets, so the order of the keys matters.
 */
#include "exportimport/frm_import.h"

#include <QLabel>

#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/texthelpers.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/twips.h"

namespace tarvik::exportimport {


frmImport::frmImport(QWidget* parent)
    : UtilityWindow(QStringLiteral("Import"), QStringLiteral("imp"), QStringLiteral(".imp"), parent) {
  setObjectName("frmImport");
  QWidget* page = General();
  // The name boxes do not exist yet at this point, so the scope must not be changed until they are
  // made below.
  connect(AddScopeBox(), &ui::ComboBox::Click, this, &frmImport::ApplyScopeRule);
  txtFromUser_ = new ui::TextBox(page);
  ui::Twips::setGeometry(txtFromUser_, 1050, 870, 6000, 300);
  txtToUser_ = new ui::TextBox(page);
  ui::Twips::setGeometry(txtToUser_, 1050, 1230, 6000, 300);
  txtTables_ = new ui::TextBox(page);
  ui::Twips::setGeometry(txtTables_, 1050, 1590, 6000, 1380);
  // Captions are placed from their controls: From User at 1050, 870 asks for a label at 990, 900.
  const std::pair<QWidget*, const char*> fields[] = {
      {cboScope(), "Scope"}, {txtFromUser_, "From User"}, {txtToUser_, "To User"}, {txtTables_, "Table List"}};
  for (const auto& [control, text] : fields) {
    QLabel* label = Label(page, text, ui::Twips::left(control) - 60, ui::Twips::top(control) + 30);
    // A box of several lines keeps its caption at its top.
    if (control != txtTables_) ui::LevelWithField(label, control);
  }

  fraOption_ = new QWidget(page);
  ui::Twips::setGeometry(fraOption_, 120, 2970, 7020, 1785);
  // Both helpers fix the size and parent, so the calls below give positions alone; the text boxes
  // also share one left edge.
  auto box = [this](int left, int top) {
    auto* b = new ui::CheckBox(QString(), fraOption_);
    ui::Twips::setGeometry(b, left, top, 195, 195);
    return b;
  };
  auto text = [this](int top) {
    auto* t = new ui::TextBox(fraOption_);
    ui::Twips::setGeometry(t, 5340, top, 750, 300);
    return t;
  };
  chkRows_ = box(1320, 300);
  chkGrants_ = box(1320, 660);
  chkConstraints_ = box(1320, 1020);
  chkIndexes_ = box(1320, 1380);
  chkCommit_ = box(3270, 300);
  chkIgnore_ = box(3270, 660);
  chkShow_ = box(3270, 1020);
  chkDestroy_ = box(3270, 1380);
  txtBuffer_ = text(240);
  txtRecordLength_ = text(600);
  txtFeedback_ = text(960);
  cboStatistics_ = new ui::ComboBox(fraOption_);
  cboStatistics_->setStyle(ui::vbComboDropdown);
  ui::Twips::setGeometry(cboStatistics_, 5340, 1320, 1500, 300);
  for (const char* s : {"ALWAYS", "NONE", "SAFE", "RECALCULATE"}) cboStatistics_->addItem(s);
  const std::pair<QWidget*, const char*> labels[] = {
      {chkRows_, "Rows"},       {chkGrants_, "Grants"}, {chkConstraints_, "Constraints"}, {chkIndexes_, "Indexes"},
      {chkCommit_, "Commit"},   {chkIgnore_, "Ignore"}, {chkShow_, "Show"},               {chkDestroy_, "Destroy"},
      {txtBuffer_, "Buffer"},   {txtRecordLength_, "Record Length"}, {txtFeedback_, "Feedback"},
      {cboStatistics_, "Statistics"}};
  for (const auto& [control, caption] : labels)
    ui::LevelWithField(Label(fraOption_, caption, ui::Twips::left(control) - 60, ui::Twips::top(control) + 30), control);
}

void frmImport::SetDefaults() {
  ResetDumpAndScope("User");
  // These settings, down to ALWAYS, are the ones for which BuildImportParameterText writes no
  // item. A changed default needs the same change in the builder.
  for (ui::CheckBox* on : {chkRows_, chkGrants_, chkConstraints_, chkIndexes_}) on->setValue(1);
  for (ui::CheckBox* off : {chkCommit_, chkIgnore_, chkShow_, chkDestroy_}) off->setValue(0);
  txtBuffer_->setText(QString());
  txtRecordLength_->setText(QString());
  txtFeedback_->setText(QString());
  cboStatistics_->setText("ALWAYS");
  txtLog()->setText(QString());
}

void frmImport::ApplyFonts() {
  core::ApplyFontSetting(txtDumpFile(), core::TextFont);
  core::ApplyFontSetting(cboScope(), core::TextFont);
  for (QWidget* w : {txtFromUser_, txtToUser_, txtTables_}) core::ApplyFontSetting(w, core::EditorFont);
  // The list type is written out because text boxes and a combo box have no common type for a
  // plain braced list to deduce.
  for (QWidget* w : std::initializer_list<QWidget*>{txtBuffer_, txtRecordLength_, txtFeedback_, cboStatistics_})
    core::ApplyFontSetting(w, core::TextFont);
  core::ApplyFontSetting(txtLog(), core::EditorFont);
  update();
}

void frmImport::ApplyScopeRule() {
  const QString scope = cboScope()->text();
  // The tag holds the scope last handled, so a second click on the same scope does nothing.
  if (scope == cboScope()->tag()) return;
  cboScope()->setTag(scope);
  if (scope == QLatin1String("Tablespace")) {
    core::ShowNoticeBox(QStringLiteral("개발중..."));
    return;
  }
  const bool table = scope == QLatin1String("Table"), user = scope == QLatin1String("User");
  // An empty or unknown scope leaves the boxes as they were.
  if (!table && !user && scope != QLatin1String("Full")) return;
  // Table opens all three boxes, User opens the two user boxes, and Full closes all three. Closing
  // a box does not clear its text.
  core::SetControlReadOnly(txtFromUser_, !(table || user));
  core::SetControlReadOnly(txtToUser_, !(table || user));
  core::SetControlReadOnly(txtTables_, !table);
}

// Takes the texts as typed, without trimming or checks. Names left in a closed box are copied too;
// the builder picks by scope what it writes.
ImportParameters frmImport::State() const {
  ImportParameters p;
  p.dumpFile = txtDumpFile()->text();
  p.scope = cboScope()->text();
  p.fromUser = txtFromUser_->text();
  p.toUser = txtToUser_->text();
  p.tables = txtTables_->text();
  p.rows = chkRows_->value();
  p.grants = chkGrants_->value();
  p.constraints = chkConstraints_->value();
  p.indexes = chkIndexes_->value();
  p.commit = chkCommit_->value();
  p.ignore = chkIgnore_->value();
  p.show = chkShow_->value();
  p.destroy = chkDestroy_->value();
  p.buffer = txtBuffer_->text();
  p.recordLength = txtRecordLength_->text();
  p.feedback = txtFeedback_->text();
  p.statistics = cboStatistics_->text();
  return p;
}

ParameterBuild frmImport::BuildText(bool withPassword) {
  return BuildImportParameterText(State(), SessionLogon(), withPassword);
}

void frmImport::ReadParameterText(const QString& text) {
  // Gives a file without scope keys a known starting point. The builder writes FROMUSER and TOUSER
  // before TABLES, so reading back a file for scope Table passes through User and ends at Table.
  SelectScope("User");
  using Form = ParameterTokenizer::Form;
  ReadParameters(
      text,
      {{"ROWS", chkRows_},
       {"GRANTS", chkGrants_},
       {"CONSTRAINTS", chkConstraints_},
       {"INDEXES", chkIndexes_},
       {"COMMIT", chkCommit_},
       {"IGNORE", chkIgnore_},
       {"SHOW", chkShow_},
       {"DESTROY", chkDestroy_}},
      {{"BUFFER", txtBuffer_}, {"RECORDLENGTH", txtRecordLength_}, {"FEEDBACK", txtFeedback_}}, cboStatistics_,
      [&](ParameterTokenizer& t, const QString& key, bool* ok) {
        QString value;
        // A null pointer means that the key is none of the three name keys and is tried against
        // the others below.
        ui::TextBox* name = key == QLatin1String("TABLES")     ? txtTables_
                            : key == QLatin1String("FROMUSER") ? txtFromUser_
                            : key == QLatin1String("TOUSER")   ? txtToUser_
                                                               : nullptr;
        if (name) {
          // A list is kept as written, without its parentheses.
          if (t.ValueForm() == Form::List) {
            *ok = t.TakeList(&value);
          } else {
            // A bare value cannot fail here, so ok is left alone and has to come in as true. An
            // empty value is caught further down.
            t.TakeBare(&value);
            // Only a bare table name is put in upper case; user names and lists stay as the file
            // has them.
            if (name == txtTables_) value = value.toUpper();
          }
          // The scope is chosen before the text is set. For TABLES=(A,B) the box gets A,B, and the
          // builder adds the parentheses again because of the comma.
          if (*ok) {
            SelectScope(name == txtTables_ ? "Table" : "User");
            name->setText(value);
            *ok = !name->text().isEmpty();
          }
        } else if (key == QLatin1String("FULL")) {
          *ok = t.TakeFilledBare(&value);
          if (*ok && value.toUpper() == QLatin1String("Y")) SelectScope("Full");
        } else if (key == QLatin1String("TABLESPACES")) {
          *ok = t.ValueForm() == Form::List ? t.TakeList(&value) : t.TakeFilledBare(&value);
          if (*ok) SelectScope("Tablespace");
        } else {
          // Tells ReadParameters that the key is not handled here.
          return false;
        }
        return true;
      });
}

void frmImport::LayoutGeneral() {
  // Without the frame there is no height to work from, which is the case until the constructor has
  // made it.
  if (!fraOption_) return;
  const int w = ui::Twips::width(General()), h = ui::Twips::height(General());
  // The frame sits 60 above the page's bottom and the table list fills the space over it. A page
  // 6000 high puts the frame at 4155 and makes the list 2565 high.
  const int top = h - ui::Twips::height(fraOption_) - 60;
  ui::Twips::move(fraOption_, 60, top);
  ui::Twips::setGeometry(txtTables_, 1050, 1590, w - 1050 - 210, top - 1590);
}

}  // namespace tarvik::exportimport
