#include "editors/table/frm_storage.h"

#include <QGroupBox>
#include <QLabel>
#include <QPushButton>

#include <algorithm>

#include "core/globals.h"
#include "core/picklists.h"
#include "core/texthelpers.h"
#include "editors/framework/edit_tracking.h"
#include "platform/ui/caption_level.h"
#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

namespace tw = ui::Twips;

constexpr int kLeftColumn = 1110;
constexpr int kRightColumn = 4650;
constexpr int kRowTops[] = {210, 570, 930, 1290, 1650};

const QString kUnlimited = QStringLiteral("unlimited");

}  // namespace

frmStorage::frmStorage(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
  setObjectName(QStringLiteral("frmStorage"));
  setWindowTitle(QStringLiteral("Storage"));
  setModal(true);
  tw::resize(this, 6840, 2595);
  auto* frame = new QGroupBox(this);
  tw::setGeometry(frame, 60, 0, 6720, 2100);

  // Slots 1 to 10 in their two columns, in slot order.
  const auto field = [&](ui::TextBox*& box, const char* name, const QString& caption, int slot, bool percent) {
    box = new ui::TextBox(frame);
    box->setObjectName(QString::fromLatin1(name));
    const int left = slot <= 5 ? kLeftColumn : kRightColumn;
    const int top = kRowTops[(slot - 1) % 5];
    // A caption wider than its room pushes the box's left edge, not its right.
    auto* label = new QLabel(caption, frame);
    const int fieldLeft = tw::placeLabelBefore(label, left, top + 30, left, 30);
    tw::setGeometry(box, fieldLeft, top, 900 - (fieldLeft - left), 300);
    ui::LevelWithField(label, box);
    if (percent) {
      auto* sign = new QLabel(QStringLiteral("%"), frame);
      sign->adjustSize();
      tw::move(sign, left + 945, top + 30);
      ui::LevelWithField(sign, box);
    }
  };
  cboTablespace = new ui::ComboBox(frame);
  cboTablespace->setObjectName(QStringLiteral("cboTablespace"));
  cboTablespace->setStyle(ui::vbComboDropdown);
  auto* tablespace = new QLabel(QStringLiteral("Tablespace"), frame);
  const int tablespaceLeft = tw::placeLabelBefore(tablespace, kLeftColumn, kRowTops[0] + 30, kLeftColumn, 30);
  tw::setGeometry(cboTablespace, tablespaceLeft, kRowTops[0], 2400 - (tablespaceLeft - kLeftColumn), 315);
  ui::LevelWithField(tablespace, cboTablespace);
  field(txtPctFree, "txtPctFree", QStringLiteral("Free"), 2, true);
  field(txtPctUsed, "txtPctUsed", QStringLiteral("Used"), 3, true);
  field(txtIniTrans, "txtIniTrans", QStringLiteral("Initial Trans"), 4, false);
  field(txtMaxTrans, "txtMaxTrans", QStringLiteral("Max Trans"), 5, false);
  field(txtInitialExtent, "txtInitialExtent", QStringLiteral("Initial Extent"), 6, false);
  field(txtNextExtent, "txtNextExtent", QStringLiteral("Next Extent"), 7, false);
  field(txtMinExtents, "txtMinExtents", QStringLiteral("Min Extents"), 8, false);
  field(txtMaxExtents, "txtMaxExtents", QStringLiteral("Max Extents"), 9, false);
  field(txtPctIncrease, "txtPctIncrease", QStringLiteral("Increase"), 10, true);
  chkUnlimited = new ui::CheckBox(QStringLiteral("Unlimited"), frame);
  chkUnlimited->setObjectName(QStringLiteral("chkUnlimited"));
  // As wide as its caption: the frame and the dialog grow to hold it.
  chkUnlimited->adjustSize();
  tw::setGeometry(chkUnlimited, 5640, 1350, tw::width(chkUnlimited), 240);
  const int grow = std::max(0, 5640 + tw::width(chkUnlimited) + 60 - tw::width(frame));
  tw::resize(frame, tw::width(frame) + grow, tw::height(frame));
  tw::resize(this, tw::width(this) + grow, tw::height(this));

  txtChangeCnt = new ui::TextBox(this);
  txtChangeCnt->setObjectName(QStringLiteral("txtChangeCnt"));
  txtChangeCnt->setLocked(true);
  txtChangeCnt->setAlignment(Qt::AlignCenter);
  txtChangeCnt->setText(QStringLiteral("0"));
  tw::setGeometry(txtChangeCnt, 90, 2190, 600, 285);
  cmdOK = new QPushButton(QStringLiteral("OK"), this);
  cmdOK->setObjectName(QStringLiteral("cmdOK"));
  tw::setGeometry(cmdOK, 4890 + grow, 2190, 900, 360);
  cmdCancel = new QPushButton(QStringLiteral("Cancel"), this);
  cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
  tw::setGeometry(cmdCancel, 5850 + grow, 2190, 900, 360);

  for (ui::TextBox* box : {txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans, txtInitialExtent, txtNextExtent,
                           txtMinExtents, txtMaxExtents, txtPctIncrease}) {
    connect(box, &ui::TextBox::Change, this, [this, box] { CountChange(box); });
    connect(box, &ui::TextBox::GotFocus, this, [this, box] { focusValue_ = box->text(); });
  }
  connect(cboTablespace, &ui::ComboBox::Change, this, [this] { CountChange(cboTablespace); });
  connect(cboTablespace, &ui::ComboBox::Click, this, [this] { CountChange(cboTablespace); });
  connect(cboTablespace, &ui::ComboBox::GotFocus, this, [this] { focusValue_ = cboTablespace->text(); });
  connect(chkUnlimited, &ui::CheckBox::Click, this, &frmStorage::chkUnlimited_Click);
  connect(txtChangeCnt, &ui::TextBox::Change, this,
          [this] { cmdOK->setEnabled(ChangeCountOf(txtChangeCnt) != 0); });
  connect(cmdOK, &QPushButton::clicked, this, &frmStorage::cmdOK_Click);
  connect(cmdCancel, &QPushButton::clicked, this, &frmStorage::cmdCancel_Click);
  Form_Load();
}

QString frmStorage::Mode() const { return StorageMode; }

void frmStorage::Form_Load() {
  core::CenterForm(this);
  const QString mode = Mode();
  const bool view = mode.mid(1, 1) == QLatin1String("V");
  const bool added = mode.mid(1, 1) == QLatin1String("N");
  for (QWidget* createOnly : std::initializer_list<QWidget*>{cboTablespace, txtInitialExtent, txtMinExtents})
    core::SetControlReadOnly(createOnly, !added);
  core::SetControlReadOnly(txtPctUsed, mode.startsWith(QLatin1Char('I')) || view);
  for (QWidget* alterable : std::initializer_list<QWidget*>{txtPctFree, txtIniTrans, txtMaxTrans, txtNextExtent,
                                                           txtMaxExtents, chkUnlimited, txtPctIncrease})
    core::SetControlReadOnly(alterable, view);
  core::FillTablespaceCombo(cboTablespace, QStringLiteral("WORK"), StorageDatabase);

  cboTablespace->setText(StorageSlots[1]);
  ui::TextBox* boxes[] = {nullptr, nullptr, txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans, txtInitialExtent,
                          txtNextExtent, txtMinExtents, nullptr, txtPctIncrease};
  for (int slot = 2; slot <= 10; ++slot)
    if (boxes[slot]) boxes[slot]->setText(StorageSlots[slot]);
  if (StorageSlots[9] == kUnlimited)
    chkUnlimited->setValue(1);
  else
    txtMaxExtents->setText(StorageSlots[9]);

  cboTablespace->setTag(cboTablespace->text());
  for (ui::TextBox* box : {txtPctFree, txtPctUsed, txtIniTrans, txtMaxTrans, txtInitialExtent, txtNextExtent,
                           txtMinExtents, txtMaxExtents, txtPctIncrease})
    box->setTag(box->text());
  chkUnlimited->setTag(QString::number(chkUnlimited->value()));
  txtChangeCnt->setText(QStringLiteral("0"));
  if (view) {
    cmdOK->hide();
    cmdCancel->setText(QStringLiteral("OK"));
  }
  cmdOK->setEnabled(false);
}

void frmStorage::CountChange(QWidget* field) {
  const QString tag = field == cboTablespace ? cboTablespace->tag() : static_cast<ui::TextBox*>(field)->tag();
  const QString text = field == cboTablespace ? cboTablespace->text() : static_cast<ui::TextBox*>(field)->text();
  TrackChangeCount(txtChangeCnt, tag, focusValue_, text);
}

// Ticked: Max Extents reads "unlimited" (counted once, as the field's own
// change) and is locked; cleared: it unlocks and keeps its text.
void frmStorage::chkUnlimited_Click() {
  const bool view = Mode().mid(1, 1) == QLatin1String("V");
  if (chkUnlimited->value() != 0) {
    focusValue_ = txtMaxExtents->text();
    txtMaxExtents->setText(kUnlimited);
    core::SetControlReadOnly(txtMaxExtents, true);
  } else {
    core::SetControlReadOnly(txtMaxExtents, view);
  }
}

QString frmStorage::StorageSummary() const {
  QString summary;
  const auto piece = [&summary](const QString& word, const QString& value) {
    if (!value.isEmpty()) summary += word + value + QChar(' ');
  };
  piece(QStringLiteral("tablespace "), cboTablespace->text());
  piece(QStringLiteral("pctfree "), txtPctFree->text());
  piece(QStringLiteral("pctused "), txtPctUsed->text());
  piece(QStringLiteral("initrans "), txtIniTrans->text());
  piece(QStringLiteral("maxtrans "), txtMaxTrans->text());
  const bool unlimited = chkUnlimited->value() != 0;
  const bool extents = unlimited || !txtInitialExtent->text().isEmpty() || !txtNextExtent->text().isEmpty() ||
                       !txtMinExtents->text().isEmpty() || !txtMaxExtents->text().isEmpty() ||
                       !txtPctIncrease->text().isEmpty();
  if (!extents) return summary;
  summary += QStringLiteral("storage ( ");
  piece(QStringLiteral("initial "), txtInitialExtent->text());
  piece(QStringLiteral("next "), txtNextExtent->text());
  piece(QStringLiteral("minextents "), txtMinExtents->text());
  if (!txtMaxExtents->text().isEmpty())
    piece(QStringLiteral("maxextents "), txtMaxExtents->text());
  else if (unlimited)
    summary += QStringLiteral("maxextents unlimited ");
  piece(QStringLiteral("pctincrease "), txtPctIncrease->text());
  return summary + QChar(')');
}

void frmStorage::cmdOK_Click() {
  core::ColumnPickSelected = StorageSummary();
  const QString values[] = {QString(),
                            cboTablespace->text(),
                            txtPctFree->text(),
                            txtPctUsed->text(),
                            txtIniTrans->text(),
                            txtMaxTrans->text(),
                            txtInitialExtent->text(),
                            txtNextExtent->text(),
                            txtMinExtents->text(),
                            chkUnlimited->value() != 0 ? kUnlimited : txtMaxExtents->text(),
                            txtPctIncrease->text()};
  for (int slot = 1; slot <= 10; ++slot) StorageSlots[slot] = values[slot];
  core::ValueEditorAccepted = true;
  accept();
}

void frmStorage::cmdCancel_Click() {
  core::ValueEditorAccepted = false;
  reject();
}

void ShowStorageDialog(QWidget* parent, bool okVisible) {
  frmStorage dialog(parent);
  if (!okVisible) dialog.cmdOK->hide();
  dialog.exec();
}

}  // namespace tarvik::editors
