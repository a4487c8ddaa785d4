#include "editors/framework/field_layout.h"

#include <QByteArray>
#include <QLabel>
#include <QSignalBlocker>

#include <algorithm>

#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

constexpr int kFieldHeight = 315;
constexpr int kCheckHeight = 255;
constexpr int kCaptionGap = 90;
constexpr int kLine = 360;

QByteArray Named(const char* type, const char* infix, const char* name) {
  return QByteArray(type) + infix + name;
}

}  // namespace

ui::TextBox* NewTextBox(const char* name, int maxLength) {
  auto* box = new ui::TextBox;
  box->setObjectName(QString::fromLatin1(name));
  if (maxLength > 0) box->setMaxLength(maxLength);
  return box;
}

ui::ComboBox* NewComboBox(const char* name) {
  auto* combo = new ui::ComboBox;
  combo->setObjectName(QString::fromLatin1(name));
  combo->setStyle(ui::vbComboDropdown);
  return combo;
}

ui::ComboBox* NewDropDownList(const char* name, const QStringList& items) {
  auto* list = new ui::ComboBox;
  list->setObjectName(QString::fromLatin1(name));
  list->setStyle(ui::vbComboList);
  for (const QString& item : items) list->addItem(item);
  const QSignalBlocker quiet(list);
  list->setCurrentIndex(-1);
  return list;
}

ui::CheckBox* NewCheckBox(const char* name, const QString& caption) {
  auto* box = new ui::CheckBox(caption);
  box->setObjectName(QString::fromLatin1(name));
  return box;
}

// A caption wider than the room before the field pushes the field's left
// edge, never its right one.
void PlaceField(QWidget* parent, const QString& caption, QWidget* field, int left, int top, int width) {
  auto* label = new QLabel(caption, parent);
  const int fieldLeft = ui::Twips::placeLabelBefore(label, left, top + 45, left, 0, kCaptionGap);
  field->setParent(parent);
  const bool check = qobject_cast<ui::CheckBox*>(field) != nullptr;
  ui::Twips::setGeometry(field, fieldLeft, top, std::max(width - (fieldLeft - left), kCheckHeight),
                         check ? kCheckHeight : kFieldHeight);
}

void PlaceCheckBox(QWidget* parent, ui::CheckBox* box, int left, int top) {
  box->setParent(parent);
  box->adjustSize();
  ui::Twips::setGeometry(box, left, top, ui::Twips::width(box), kCheckHeight);
}

void GrowToHold(QWidget* frame, QWidget* control) {
  using namespace ui::Twips;
  resize(frame, std::max(width(frame), left(control) + width(control) + 60),
         std::max(height(frame), top(control) + height(control) + 30));
}

void PlacePercent(QWidget* parent, QWidget* field) {
  auto* label = new QLabel(QStringLiteral("%"), parent);
  ui::Twips::move(label, ui::Twips::left(field) + ui::Twips::width(field) + 60, ui::Twips::top(field) + 45);
}

void NewStorageFields(const StorageFields& f, const char* infix, bool limited) {
  const auto text = [infix](const char* name, int maxLength = 0) {
    return NewTextBox(Named("txt", infix, name).constData(), maxLength);
  };
  const int percent = limited ? 2 : 0;
  const int count = limited ? 3 : 0;
  f.tablespace = NewComboBox(Named("cbo", infix, "Tablespace").constData());
  f.pctFree = text("PctFree", percent);
  f.iniTrans = text("IniTrans", count);
  f.maxTrans = text("MaxTrans", count);
  f.initialExtent = text("InitialExtent");
  f.nextExtent = text("NextExtent");
  f.minExtents = text("MinExtents");
  f.maxExtents = text("MaxExtents");
  f.unlimited = NewCheckBox(Named("chk", infix, "Unlimited").constData(), QStringLiteral("Unlimited"));
  f.pctIncrease = text("PctIncrease", count);
}

void PlaceSpaceColumn(QWidget* frame, const StorageFields& f, int left, int top, int width) {
  PlaceField(frame, QStringLiteral("Tablespace"), f.tablespace, left, top, 2400);
  PlaceField(frame, QStringLiteral("Free"), f.pctFree, left, top + kLine, width);
  PlacePercent(frame, f.pctFree);
  PlaceField(frame, QStringLiteral("Ini Trans"), f.iniTrans, left, top + 2 * kLine, width);
  PlaceField(frame, QStringLiteral("Max Trans"), f.maxTrans, left, top + 3 * kLine, width);
}

void PlaceExtentColumn(QWidget* frame, const StorageFields& f, int left, int top) {
  PlaceField(frame, QStringLiteral("Initial Extent"), f.initialExtent, left, top, 900);
  PlaceField(frame, QStringLiteral("Next Extent"), f.nextExtent, left, top + kLine, 900);
  PlaceField(frame, QStringLiteral("Min Extents"), f.minExtents, left, top + 2 * kLine, 900);
  PlaceField(frame, QStringLiteral("Max Extents"), f.maxExtents, left, top + 3 * kLine, 900);
  PlaceCheckBox(frame, f.unlimited, left + 990, top + 3 * kLine + 60);
  GrowToHold(frame, f.unlimited);
  PlaceField(frame, QStringLiteral("Increase"), f.pctIncrease, left, top + 4 * kLine, 900);
  PlacePercent(frame, f.pctIncrease);
}

void SelectListItem(ui::ComboBox* list, const QString& text) {
  if (text.isEmpty())
    list->setListIndex(-1);
  else
    list->setText(text);
}

}  // namespace tarvik::editors
