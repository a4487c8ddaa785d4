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

using core::kCrLf;
const QString kIndent = QStringLiteral("       ");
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

// One clause line: keyword, value and a blank.
QString Clause(const QString& keyword, const QString& value = QString()) {
  return kIndent + keyword + value + QStringLiteral(" ") + kCrLf;
}

}  // namespace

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
  AddTitledField(general, 2, QStringLiteral("Start with"), txtLast_Number, 1410);
  AddTitledField(general, 3, QStringLiteral("Increment by"), txtIncrement_By, 1800);
  AddTitledField(general, 4, QStringLiteral("Min Value"), txtMin_Value, 2190);
  AddTitledField(general, 5, QStringLiteral("Max Value"), txtMax_Value, 2580);
  AddTitledField(general, 6, QStringLiteral("Cache size"), txtCache_Size, 2970);
  AddTitledField(general, 7, QStringLiteral("Cycle"), chkCycle_Flag, 3390);
  AddTitledField(general, 8, QStringLiteral("Order"), chkOrder_Flag, 3780);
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
  if (!rs.Eof()) {
    cboOwner->setText(core::FieldText(rs.Fields(0)));
    txtName->setText(core::FieldText(rs.Fields(1)));
    txtMin_Value->setText(core::FieldText(rs.Fields(2)));
    txtMax_Value->setText(core::FieldText(rs.Fields(3)));
    txtIncrement_By->setText(core::FieldText(rs.Fields(4)));
    chkCycle_Flag->setValue(core::FieldText(rs.Fields(5)) == QLatin1String("Y") ? 1 : 0);
    chkOrder_Flag->setValue(core::FieldText(rs.Fields(6)) == QLatin1String("Y") ? 1 : 0);
    txtCache_Size->setText(core::FieldText(rs.Fields(7)));
    txtLast_Number->setText(core::FieldText(rs.Fields(8)));
  }
  rs.Close();
}

void frmSequence::FinishLoad() { lblTitle(2)->setText(QStringLiteral("Last number")); }

bool frmSequence::BuildCreateStatement(QString& text) {
  try {
    if (!PrepareCreateNames(kNoName)) return false;
    text = QStringLiteral("/* Create Sequence Script */        CREATE SEQUENCE ") + ObjectText() +
           QStringLiteral(" ") + kCrLf;
    const std::pair<const char*, ui::TextBox*> clauses[] = {{"START WITH ", txtLast_Number},
                                                            {"INCREMENT BY ", txtIncrement_By},
                                                            {"MAXVALUE ", txtMax_Value},
                                                            {"MINVALUE ", txtMin_Value},
                                                            {"CACHE ", txtCache_Size}};
    for (const auto& [keyword, field] : clauses)
      if (!field->text().isEmpty()) text += Clause(QString::fromLatin1(keyword), field->text());
    if (chkCycle_Flag->value() == 1) text += Clause(QStringLiteral("CYCLE"));
    if (chkOrder_Flag->value() == 1) text += Clause(QStringLiteral("ORDER"));
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

bool frmSequence::BuildAlterStatement(QString& text) {
  try {
    const auto changed = [](const ui::TextBox* box) { return box->text() != box->tag(); };
    const auto flipped = [](const ui::CheckBox* box) { return QString::number(box->value()) != box->tag(); };
    // An emptied increment has no clause.
    const bool increment = changed(txtIncrement_By) && !txtIncrement_By->text().isEmpty();
    if (!increment && !changed(txtMax_Value) && !changed(txtMin_Value) && !changed(txtCache_Size) &&
        !flipped(chkCycle_Flag) && !flipped(chkOrder_Flag)) {
      text.clear();
      return true;
    }
    text = QStringLiteral("/* Alter Sequence Script */") + kCrLf + QStringLiteral("ALTER SEQUENCE ") + ObjectText() +
           QStringLiteral(" ") + kCrLf;
    if (increment) text += Clause(QStringLiteral("INCREMENT BY "), txtIncrement_By->text());
    const std::pair<const char*, ui::TextBox*> limits[] = {
        {"MAXVALUE", txtMax_Value}, {"MINVALUE", txtMin_Value}, {"CACHE", txtCache_Size}};
    for (const auto& [keyword, field] : limits) {
      if (!changed(field)) continue;
      const QString word = QString::fromLatin1(keyword);
      text += field->text().isEmpty() ? Clause(QStringLiteral("NO") + word)
                                      : Clause(word + QStringLiteral(" "), field->text());
    }
    if (flipped(chkCycle_Flag)) text += Clause(chkCycle_Flag->value() == 1 ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"));
    if (flipped(chkOrder_Flag)) text += Clause(chkOrder_Flag->value() == 1 ? QStringLiteral("ORDER") : QStringLiteral("NOORDER"));
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
    return false;
  }
}

void RegisterSchemaWindows() {
  RegisterEditor<frmSequence>(QStringLiteral("frmSequence"));
  RegisterEditor<frmSynonym>(QStringLiteral("frmSynonym"));
  RegisterEditor<frmView>(QStringLiteral("frmView"));
  RegisterEditor<frmMView>(QStringLiteral("frmMView"));
}

}  // namespace tarvik::editors
