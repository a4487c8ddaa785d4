#include "editors/storage/storage_layout.h"

#include <QLabel>
#include <QSignalBlocker>

#include "platform/ui/controls.h"
#include "platform/ui/twips.h"

namespace tarvik::editors {

namespace {

constexpr int kFieldHeight = 315;
constexpr int kCheckHeight = 255;
constexpr int kCaptionGap = 90;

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

void PlaceField(QWidget* parent, const QString& caption, QWidget* field, int left, int top, int width) {
  auto* label = new QLabel(caption, parent);
  ui::Twips::placeLabelBefore(label, 0, top + 45, left, 0, kCaptionGap);
  field->setParent(parent);
  ui::Twips::setGeometry(field, left, top, width, kFieldHeight);
}

void PlaceCheckBox(QWidget* parent, ui::CheckBox* box, int left, int top) {
  box->setParent(parent);
  box->adjustSize();
  ui::Twips::setGeometry(box, left, top, ui::Twips::width(box), kCheckHeight);
}

void PlacePercent(QWidget* parent, QWidget* field) {
  auto* label = new QLabel(QStringLiteral("%"), parent);
  ui::Twips::move(label, ui::Twips::left(field) + ui::Twips::width(field) + 60, ui::Twips::top(field) + 45);
}

void SelectListItem(ui::ComboBox* list, const QString& text) {
  if (text.isEmpty())
    list->setListIndex(-1);
  else
    list->setText(text);
}

}  // namespace tarvik::editors
