/*
 * Edits a synonym and the object it points to, and applies the result as one replacing statement.
 * The target boxes form a chain of link, owner, type and name: TargetChanged refills the next box
 * in the chain and empties those after it. While loading_ is set, the handlers ignore signals, so
 * code that fills boxes has to hold that flag. TargetDatabase decides which dictionary is asked
 * for the target's type and for the References list, and an empty answer skips both queries.
 * LoadFields must run before FinishLoad, which rebuilds the lists and restores the loaded texts.
 */
#include "editors/schema/frm_synonym.h"

#include <QLabel>
#include <QScopedValueRollback>

#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "core/workspace.h"
#include "editors/framework/edit_tracking.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"

namespace tarvik::editors {

namespace {


// The General page's design: captions end at x 2040, fields start at 2190.
constexpr int kCaptionRight = 2040;
// Boxes start 150 twips after the captions end; the two time labels are set at 2220 instead, 30
// further in.
constexpr int kFieldLeft = 2190;
constexpr int kFieldWidth = 3000;

// The dropdown style lets the user type a value that is not in the list, which is why the
// constructor also handles LostFocus.
ui::ComboBox* NewCombo(const char* name) {
  auto* box = new ui::ComboBox;
  box->setObjectName(QString::fromLatin1(name));
  box->setStyle(ui::vbComboDropdown);
  return box;
}

// An empty name and the main database's own name mean the same place, so callers must not compare
// with just one of them.
bool IsMainDatabase(const QString& database) {
  return database.isEmpty() || database == core::MainDatabaseName;
}

}  // namespace

// ALL_OBJECTS supplies the id and the two times that ALL_SYNONYMS lacks. Both views take the same
// suffix, so the joined rows come from one dictionary. LoadFields reads the columns by index.
QString SynonymQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  a.OWNER, \r\n"
                        "        a.SYNONYM_NAME, \r\n"
                        "        a.DB_LINK, \r\n"
                        "        a.TABLE_OWNER, \r\n"
                        "        a.TABLE_NAME, \r\n"
                        "        b.OBJECT_ID, \r\n"
                        "        b.CREATED, \r\n"
                        "        b.LAST_DDL_TIME \r\n"
                        "FROM    ALL_SYNONYMS") +
         linkSuffix + QStringLiteral(" a, \r\n        ALL_OBJECTS") + linkSuffix +
         QStringLiteral(" b \r\n"
                        "WHERE   a.OWNER = ? \r\n"
                        "AND     a.SYNONYM_NAME = ? \r\n"
                        "AND     b.OWNER = a.OWNER \r\n"
                        "AND     b.OBJECT_NAME = a.SYNONYM_NAME \r\n"
                        "AND     b.OBJECT_TYPE = 'SYNONYM' \r\n");
}

// A package and its body share owner and name, as do a table and its partitions. The two filters
// drop the secondary rows, so PACKAGE and PACKAGE BODY come back as just PACKAGE, and the caller
// can take the first row.
QString SynonymTargetTypeQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  OBJECT_TYPE \r\n"
                        "FROM    ALL_OBJECTS") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE   OWNER = ? \r\n"
                        "AND     OBJECT_NAME = ? \r\n"
                        "AND     OBJECT_TYPE NOT LIKE '%BODY' \r\n"
                        "AND     OBJECT_TYPE NOT LIKE '%PARTITION' \r\n");
}

// The named markers must match the parameter names and order that FillReferencesList passes.
QString SynonymReferenceQuery(const QString& linkSuffix) {
  return QStringLiteral("SELECT  OBJECT_ID, \r\n"
                        "        OWNER, \r\n"
                        "        OBJECT_NAME NAME, \r\n"
                        "        OBJECT_TYPE TYPE, \r\n"
                        "        STATUS \r\n"
                        "FROM    ALL_OBJECTS") +
         linkSuffix +
         QStringLiteral(" \r\n"
                        "WHERE   OWNER = :P_OWNER \r\n"
                        "AND     OBJECT_TYPE = :P_TYPE \r\n"
                        "AND     OBJECT_NAME = :P_NAME ");
}

frmSynonym::frmSynonym(const core::EditorRequest& request, QWidget* parent)
    : EditorSkeleton({QStringLiteral("SYNONYM"), QStringLiteral("Synonym"), QString(), QString(),
                      /*references=*/false},
                     request, parent) {
  QWidget* general = AddPage(QStringLiteral("general"), QStringLiteral("General"));
  AddOwnerAndName(general, 540, 930);
  chkPublic = new ui::CheckBox(QStringLiteral("Public"), general);
  chkPublic->setObjectName(QStringLiteral("chkPublic"));
  ui::Twips::setGeometry(chkPublic, 5370, 600, 1000, 195);
  cboObjectDBLink = NewCombo("cboObjectDBLink");
  cboObjectOwner = NewCombo("cboObjectOwner");
  cboObjectType = NewCombo("cboObjectType");
  cboObjectName = NewCombo("cboObjectName");
  lblCreatedTime = new QLabel;
  lblCreatedTime->setObjectName(QStringLiteral("lblCreatedTime"));
  lblLastDDLTime = new QLabel;
  lblLastDDLTime->setObjectName(QStringLiteral("lblLastDDLTime"));
  AddTitledField(general, 2, QStringLiteral("Object DB Link"), cboObjectDBLink, 1290);
  AddTitledField(general, 3, QStringLiteral("Object Owner"), cboObjectOwner, 1680);
  AddTitledField(general, 4, QStringLiteral("Object Type"), cboObjectType, 2070);
  AddTitledField(general, 5, QStringLiteral("Object Name"), cboObjectName, 2460);
  AddTitledField(general, 6, QStringLiteral("Created Time"), lblCreatedTime, 2940);
  AddTitledField(general, 7, QStringLiteral("Last DDL Time"), lblLastDDLTime, 3300);
  // The position in this array is also the title index, 0 for the owner to 7 for the last DDL
  // time. A new row needs the same place here as in its AddTitledField call, and the loop's bound
  // of 8 has to grow with it.
  const std::pair<QWidget*, int> rows[] = {{cboOwner, 540},        {txtName, 930},         {cboObjectDBLink, 1290},
                                           {cboObjectOwner, 1680}, {cboObjectType, 2070}, {cboObjectName, 2460},
                                           {lblCreatedTime, 2940}, {lblLastDDLTime, 3300}};
  for (int i = 0; i < 8; ++i) {
    const auto [field, top] = rows[i];
    const bool label = qobject_cast<QLabel*>(field) != nullptr;
    ui::Twips::setGeometry(lblTitle(i), 0, top, kCaptionRight, 315);
    ui::Twips::setGeometry(field, label ? 2220 : kFieldLeft, top, kFieldWidth, field == txtName ? 300 : 315);
  }
  // The fields marked ByKind are counted by this class, in PublicClicked and TargetChanged. The
  // object name below goes without the mark, as nothing depends on it and no handler is connected
  // for it here.
  AddField(chkPublic, FieldLock::CreateOnly, FieldCount::ByKind);
  for (ui::ComboBox* box : {cboObjectDBLink, cboObjectOwner, cboObjectType})
    AddField(box, FieldLock::Editable, FieldCount::ByKind);
  AddField(cboObjectName, FieldLock::Editable);
  AddPrivilegePage();
  // The grants are only shown: nothing edits, counts or applies them.
  fgPriv->setEditable(ui::flexEDNone);
  // Cuts the connections from the grid to this window that exist at this point, so it has to stay
  // after AddPrivilegePage.
  disconnect(fgPriv, nullptr, this, nullptr);
  AddReferencePage();

  connect(chkPublic, &ui::CheckBox::Click, this, &frmSynonym::PublicClicked);
  for (ui::ComboBox* box : {cboObjectDBLink, cboObjectOwner, cboObjectType}) {
    // Click covers a choice from the list and LostFocus covers typed text; both end in
    // TargetChanged.
    connect(box, &ui::ComboBox::Click, this, [this, box] { TargetChanged(box); });
    connect(box, &ui::ComboBox::LostFocus, this, [this, box] {
      // A locked box cannot have been edited, and without this test leaving it would still rewrite
      // its text.
      if (loading_ || box->locked()) return;
      // Oracle stores unquoted names in upper case. Converting before TargetChanged also means
      // that "scott" typed over SCOTT compares as unchanged and leaves the later boxes alone.
      box->setText(box->text().toUpper());
      TargetChanged(box);
    });
  }
}

// ---- activation and the locks ----

void frmSynonym::FirstActivate() {
  EditorSkeleton::FirstActivate();
  if (Mode() != EditorMode::New) return;
  // Keeps the handlers quiet while the list is filled; the rollback restores the flag on every way
  // out, exceptions included.
  const QScopedValueRollback quiet(loading_, true);
  // Only the owner list is filled for a new synonym. The type and name lists wait for a choice,
  // since they depend on the boxes before them.
  core::FillUserCombo(cboObjectOwner, ObjectDatabase());
  lblCreatedTime->clear();
  lblLastDDLTime->clear();
}

void frmSynonym::ApplyEditMode() {
  // The skeleton goes first because the lines below override button states; the other way round it
  // could undo them.
  EditorSkeleton::ApplyEditMode();
  // The toolbar keeps its design: "apply" shown in every mode, no row buttons.
  Toolbar->setButtonVisible(QStringLiteral("apply"), true);
  for (const char* key : {"addseparator", "add", "delete"}) Toolbar->setButtonVisible(QString::fromLatin1(key), false);
}

void frmSynonym::UpdateApplyButton() {
  // A failed load keeps the button off whatever the count says, so a half-filled window cannot be
  // applied.
  Toolbar->setButtonEnabled(QStringLiteral("apply"), !LoadFailed() && ChangeCount() != 0);
}

// ---- the load ----

QString frmSynonym::TargetDatabase() const {
  // For a synonym on the main database, target link HQ gives HQ and no link gives the main
  // database. For a synonym read over link HQ, no target link gives HQ, and a target link gives an
  // empty string. A link equal to the main database's name counts as no link.
  const QString link = cboObjectDBLink->text();
  const bool here = IsMainDatabase(ObjectDatabase());
  if (!link.isEmpty() && link != core::MainDatabaseName) return here ? link : QString();
  return here ? core::MainDatabaseName : ObjectDatabase();
}

void frmSynonym::LoadFields() {
  const QScopedValueRollback quiet(loading_, true);
  ado::Recordset rs = OpenObjectQuery(SynonymQuery(core::GetLinkSuffix(ObjectDatabase())));
  try {
    if (!rs.Eof()) {
      // Kept for ApplyChanges, which passes the id to ObjectValid.
      SetObjectId(core::FieldText(rs.Fields(5)));
      cboOwner->setText(core::FieldText(rs.Fields(0)));
      txtName->setText(core::FieldText(rs.Fields(1)));
      cboObjectDBLink->setText(core::FieldText(rs.Fields(2)));
      cboObjectOwner->setText(core::FieldText(rs.Fields(3)));
      cboObjectName->setText(core::FieldText(rs.Fields(4)));
      lblCreatedTime->setText(core::FieldText(rs.Fields(6)));
      lblLastDDLTime->setText(core::FieldText(rs.Fields(7)));
      // Public synonyms belong to the owner PUBLIC in the dictionary, so the tick is derived from
      // the owner box and must be set after it.
      chkPublic->setValue(cboOwner->text() == QLatin1String("PUBLIC") ? 1 : 0);
    }
  } catch (...) {
    core::CloseQuietly(rs);
    throw;
  }
  rs.Close();
  // The target's type, where this window can read it.
  const QString base = TargetDatabase();
  // Leaves the type box as it is when the target cannot be reached from here.
  if (base.isEmpty()) return;
  // The values are bound in the order of the "?" markers: owner first, then name. They come from
  // the boxes filled above, so this query cannot move ahead of the first one.
  rs = core::RunBoundQuery(SynonymTargetTypeQuery(core::GetLinkSuffix(base)),
                           {{QStringLiteral("OWNER"), cboObjectOwner->text()},
                            {QStringLiteral("NAME"), cboObjectName->text()}});
  if (!rs.Eof()) cboObjectType->setText(core::FieldText(rs.Fields(0)));
  rs.Close();
}

void frmSynonym::FinishLoad() {
  if (Mode() != EditorMode::View) {
    const QScopedValueRollback quiet(loading_, true);
    // The lists of the loaded target; refilling empties the boxes, so
    // they take their loaded values back.
    const QString link = cboObjectDBLink->text();
    // The order follows the chain, and the tags stand in for the texts: once a list is refilled
    // its box is empty, while its tag still holds the loaded value the next list needs.
    core::FillUserCombo(cboObjectOwner, link);
    core::FillObjectTypeList(cboObjectType, link, cboObjectOwner->tag());
    core::FillObjectNameList(cboObjectName, link, cboObjectOwner->tag(), cboObjectType->tag());
    for (ui::ComboBox* box : {cboObjectOwner, cboObjectType, cboObjectName}) box->setText(box->tag());
  }
  FillReferencesList();
  // The loaded state is the baseline, so anything counted while the boxes were filled is dropped.
  txtChangeCnt->setText(QStringLiteral("0"));
}

void frmSynonym::FillReferencesList() {
  const QString base = TargetDatabase();
  // Empties the list so that it does not go on showing an earlier target.
  if (base.isEmpty()) {
    lvwRef->removeAll();
    return;
  }
  // Reads the boxes' texts, so FinishLoad has to restore them before this runs. With an empty type
  // no row matches and nothing is found.
  FillReferencesFrom(SynonymReferenceQuery(core::GetLinkSuffix(base)),
                     {{QStringLiteral("P_OWNER"), cboObjectOwner->text()},
                      {QStringLiteral("P_TYPE"), cboObjectType->text()},
                      {QStringLiteral("P_NAME"), cboObjectName->text()}},
                     base);
}

// ---- the fields' own handlers ----

void frmSynonym::PublicClicked() {
  if (loading_) return;
  const QString now = FieldValue(chkPublic);
  // The owner box follows the box and counts as its own change.
  RememberFieldValue(cboOwner);
  // Ticking sets the owner to PUBLIC and unticking empties it; the former owner is not brought
  // back.
  cboOwner->setText(now == QLatin1String("1") ? QStringLiteral("PUBLIC") : QString());
  // The box has two states, so the value before the click is the opposite of the present one: now
  // "1" means it was "0".
  QString before = now == QLatin1String("1") ? QStringLiteral("0") : QStringLiteral("1");
  TrackChangeCount(txtChangeCnt, chkPublic->tag(), before, now);
  RememberFieldValue(chkPublic);
}

void frmSynonym::TargetChanged(ui::ComboBox* box) {
  if (loading_) return;
  // Click and LostFocus can both report one edit. The first run ends by remembering the new text,
  // so the second finds no difference and does not empty the later boxes again.
  const bool changed = box->text() != FocusValue();
  CountFieldChange(box);
  if (!changed) return;
  // Filling the later boxes may raise their own signals, which would otherwise start this handler
  // again from inside itself.
  const QScopedValueRollback quiet(loading_, true);
  // Each box after this one is refilled or emptied, its count kept right.
  const auto refill = [this](ui::ComboBox* next, const auto& fill) {
    // The old text has to be remembered before the fill destroys it, because CountFieldChange
    // afterwards compares against it.
    RememberFieldValue(next);
    fill();
    CountFieldChange(next);
  };
  const auto empty = [](ui::ComboBox* next) {
    // Clears the list and then the edit text, so neither an old choice nor old typing survives.
    next->clear();
    next->setText(QString());
  };
  const QString link = cboObjectDBLink->text();
  if (box == cboObjectDBLink) {
    // A new link refills the owners and empties type and name; a new owner refills the types and
    // empties the names; a new type refills the names.
    refill(cboObjectOwner, [&] { core::FillUserCombo(cboObjectOwner, link); });
    refill(cboObjectType, [&] { empty(cboObjectType); });
    refill(cboObjectName, [&] { empty(cboObjectName); });
  } else if (box == cboObjectOwner) {
    // Uses the present texts and not the tags as FinishLoad does, since the tags still hold the
    // loaded target.
    refill(cboObjectType, [&] { core::FillObjectTypeList(cboObjectType, link, cboObjectOwner->text()); });
    refill(cboObjectName, [&] { empty(cboObjectName); });
  } else if (box == cboObjectType) {
    refill(cboObjectName, [&] {
      core::FillObjectNameList(cboObjectName, link, cboObjectOwner->text(), cboObjectType->text());
    });
  }
  // The refills above moved the remembered value on to the later boxes, so it is set back to the
  // box that has been edited.
  RememberFieldValue(box);
}

// ---- apply and the script preview ----

SynonymScriptState frmSynonym::ScriptState() const {
  // Matched by position with SynonymScriptState. The link goes in as plain text, and the target's
  // type is left out: it only serves to narrow the name list and the queries.
  return {chkPublic->value() == 1,        FieldOf(cboOwner),        FieldOf(txtName),
          cboObjectDBLink->text(),        FieldOf(cboObjectOwner),  FieldOf(cboObjectName)};
}

bool frmSynonym::BuildCreateStatement(QString& text) {
  // Create and alter give the same text, and no names are checked here.
  text = ReplaceStatement();
  return true;
}

bool frmSynonym::BuildAlterStatement(QString& text) {
  text = ReplaceStatement();
  return true;
}

void frmSynonym::ShowCreateScript() {
  try {
    // SqlBuffer is shared through core, so the preview replaces whatever statement it held. Errors
    // from building or showing the text end in a message box.
    core::SqlBuffer = PreviewStatement();
    ScriptPreview(core::SqlBuffer);
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmSynonym::ApplyChanges() {
  // The run holds a single statement, so index 0 below refers to it both as the creating statement
  // and as the one with a follow-up step.
  ApplyRun run{{ReplaceStatement()}};
  if (Mode() == EditorMode::New) {
    run.createAt = 0;
  } else {
    // The replaced synonym may point somewhere valid now.
    run.after[0] = [this] {
      // Turns an empty database name into the main one's, so ObjectValid gets a real name in both
      // cases.
      const QString base = IsMainDatabase(ObjectDatabase()) ? core::MainDatabaseName : ObjectDatabase();
      core::CurrentWorkspace().ObjectValid(base, Kind().objectType, ObjectId());
    };
  }
  RunApply(run);
}

void frmSynonym::ReportApplyFailure(const QString& description) { core::ShowErrorBox(description); }

}  // namespace tarvik::editors
