/*
 * Shows one sequence from ALL_SEQUENCES on a General page and turns the fields into a CREATE or
 * ALTER script. The constructor creates the boxes and registers them with the skeleton along with
 * how they lock. LoadFields then fills them by column position, and FinishLoad renames one
 * caption. Both statement builders read the fields through ScriptState, so a new field has to be
 * added to the query, the load and that state together. The schema editors are also registered
 * with the framework here.
 */
#include "editors/schema/frm_sequence.h"

#include <QLabel>

#include "core/globals.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/script_lines.h"
#include "core/texthelpers.h"
#include "editors/framework/editor_request.h"
#include "editors/schema/frm_mview.h"
#include "editors/schema/frm_synonym.h"
#include "editors/schema/frm_view.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"

namespace tarvik::editors {

namespace {

// Asks the user to enter a sequence name; handed to PrepareCreateNames as the message for a
// missing name.
const QString kNoName = QStringLiteral("Sequence Name 을 입력하세요!");

ui::TextBox* NewTextBox(const char* name) {
  auto* box = new ui::TextBox;
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

ui::CheckBox* NewCheckBox(const char* name) {
  auto* box = new ui::CheckBox;
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

}  // namespace

// LoadFields reads the result by index 0 to 8, so the column order here must not change without
// it. The suffix is glued straight to the view name: "@HQ" gives ALL_SEQUENCES@HQ. The two markers
// take owner, then name.
QString SequenceQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  SEQUENCE_OWNER, \r\n"
                        "        SEQUENCE_NAME, \r\n"
                        "        MIN_VALUE, \r\n"
                        "        MAX_VALUE, \r\n"
                        "        INCREMENT_BY, \r\n"
                        "        CYCLE_FLAG, \r\n"
                        "        ORDER_FLAG, \r\n"
                        "        CACHE_SIZE, \r\n"
                        "        LAST_NUMBER \r\n"
                        "FROM    ALL_SEQUENCES") +
         linkSuffix +
         QStringLiteral("  \r\n"
                        "WHERE   SEQUENCE_OWNER = ? \r\n"
                        "AND     SEQUENCE_NAME = ? \r\n");
}

frmSequence::frmSequence(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("SEQUENCE"), QStringLiteral("Sequence"), QStringLiteral("|Select|Alter|All"),
                      QString(), /*references=*/false},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerAndName(general, 600, 1020);
  txtLast_Number = NewTextBox("txtLast_Number");
  txtIncrement_By = NewTextBox("txtIncrement_By");
  txtMin_Value = NewTextBox("txtMin_Value");
  txtMax_Value = NewTextBox("txtMax_Value");
  txtCache_Size = NewTextBox("txtCache_Size");
  chkCycle_Flag = NewCheckBox("chkCycle_Flag");
  chkOrder_Flag = NewCheckBox("chkOrder_Flag");
  // Title indexes go on from 0 and 1, which the owner and name captions hold. FinishLoad relies on
  // this box having index 2.
  AddTitledField(general, 2, QStringLiteral("Start with"), txtLast_Number, 1410);
  AddTitledField(general, 3, QStringLiteral("Increment by"), txtIncrement_By, 1800);
  AddTitledField(general, 4, QStringLiteral("Min Value"), txtMin_Value, 2190);
  AddTitledField(general, 5, QStringLiteral("Max Value"), txtMax_Value, 2580);
  AddTitledField(general, 6, QStringLiteral("Cache size"), txtCache_Size, 2970);
  AddTitledField(general, 7, QStringLiteral("Cycle"), chkCycle_Flag, 3390);
  AddTitledField(general, 8, QStringLiteral("Order"), chkOrder_Flag, 3780);
  // Open only for a new sequence: there the box holds the start value, while for an existing one
  // it shows LAST_NUMBER, which is a reading and not a setting.
  AddField(txtLast_Number, FieldLock::CreateOnly);
  for (ui::TextBox* box : {txtIncrement_By, txtMin_Value, txtMax_Value, txtCache_Size})
    AddField(box, FieldLock::Editable);
  AddField(chkCycle_Flag, FieldLock::Editable);
  AddField(chkOrder_Flag, FieldLock::Editable);
  AddPrivilegePage();
  AddReferencePage();
}

void frmSequence::LoadFields() {
  ado::Recordset rs = OpenObjectQuery(SequenceQuery(core::GetLinkSuffix(ObjectDatabase())));
  // Without a row the boxes keep what they had, and no error is raised here.
  if (!rs.Eof()) {
    cboOwner->setText(core::FieldText(rs.Fields(0)));
    txtName->setText(core::FieldText(rs.Fields(1)));
    txtMin_Value->setText(core::FieldText(rs.Fields(2)));
    txtMax_Value->setText(core::FieldText(rs.Fields(3)));
    txtIncrement_By->setText(core::FieldText(rs.Fields(4)));
    // The dictionary stores these flags as Y or N; anything but "Y", empty text included, leaves
    // the box unticked.
    chkCycle_Flag->setValue(core::FieldText(rs.Fields(5)) == QLatin1String("Y") ? 1 : 0);
    chkOrder_Flag->setValue(core::FieldText(rs.Fields(6)) == QLatin1String("Y") ? 1 : 0);
    txtCache_Size->setText(core::FieldText(rs.Fields(7)));
    txtLast_Number->setText(core::FieldText(rs.Fields(8)));
  }
  rs.Close();
}

// After a load the box holds LAST_NUMBER, so the caption "Start with" from the constructor would
// be misleading.
void frmSequence::FinishLoad() { lblTitle(2)->setText(QStringLiteral("Last number")); }

SequenceScriptState frmSequence::ScriptState() const {
  // The values are matched by position with the members of SequenceScriptState. Two text fields in
  // the wrong order would still compile and end up in each other's clause.
  return {ObjectText(),           FieldOf(txtLast_Number), FieldOf(txtIncrement_By), FieldOf(txtMin_Value),
          FieldOf(txtMax_Value),  FieldOf(txtCache_Size),  FieldOf(chkCycle_Flag),   FieldOf(chkOrder_Flag)};
}

bool frmSequence::BuildCreateStatement(QString& text) {
  // The name check runs first, and a false result ends the call before the script is built.
  return PrepareCreateNames(kNoName) &&
         TakeBuilt([&] { return BuiltScript{CreateSequenceScript(ScriptState()), QString()}; }, text);
}

bool frmSequence::BuildAlterStatement(QString& text) {
  // Unlike the create path, this one does not ask for names, since the sequence already has them.
  return TakeBuilt([&] { return BuiltScript{AlterSequenceScript(ScriptState()), QString()}; }, text);
}

void RegisterSchemaWindows() {
  // Binds each window class to the name given as text; the synonym, view and mview editors are
  // registered here too, so one call covers all four.
  RegisterEditor<frmSequence>(QStringLiteral("frmSequence"));
  RegisterEditor<frmSynonym>(QStringLiteral("frmSynonym"));
  RegisterEditor<frmView>(QStringLiteral("frmView"));
  RegisterEditor<frmMView>(QStringLiteral("frmMView"));
}

}  // namespace tarvik::editors
