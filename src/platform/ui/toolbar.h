#pragma once

#include <QHash>
#include <QToolBar>

class QAction;
class QMenu;
class QToolButton;

namespace tarvik::ui {

class IconRegistry;

enum ToolbarButtonStyle : int {
  tbrDefault = 0,
  tbrCheck = 1,      // stays down: Value 1 down, 0 up
  tbrButtonGroup = 2,
  tbrSeparator = 3,
  tbrPlaceholder = 4,  // an empty gap, or the place of a hosted control
  tbrDropdown = 5,     // a button with a menu of ButtonMenus
};

// A toolbar whose buttons are reached by key. Clicks raise ButtonClick with
// the key; a check button's Value changes before that. Setting Value, Enabled
// or Visible from code raises nothing.
class Toolbar : public QToolBar {
  Q_OBJECT
 public:
  explicit Toolbar(QWidget* parent = nullptr);

  // Pictures come from this list (ToolbarImages() unless set).
  void setImageList(const IconRegistry* list) { images_ = list; }
  // Button size in twips (the windows use 420 x 420 and the like).
  void setButtonSize(int widthTwips, int heightTwips);

  // Adds a button at the end. A duplicate key or a picture key the list
  // lacks throws PlatformError. Separators and placeholders may have keys.
  QAction* addButton(const QString& key, const QString& imageKey = QString(), int style = tbrDefault,
                     const QString& toolTip = QString(), const QString& caption = QString());
  QAction* addSeparatorButton(const QString& key = QString());
  // A gap of a width in twips; a hosted control may be put there later.
  QAction* addPlaceholder(const QString& key, int widthTwips = 240);
  void setHostedWidget(const QString& placeholderKey, QWidget* widget);
  // A drop-down entry of a tbrDropdown button.
  void addButtonMenu(const QString& buttonKey, const QString& menuKey, const QString& text,
                     const QString& tag = QString());
  void clearButtonMenus(const QString& buttonKey);
  QString buttonMenuTag(const QString& buttonKey, const QString& menuKey) const;

  bool exists(const QString& key) const { return buttons_.contains(key); }
  QAction* action(const QString& key) const;  // a missing key throws
  bool buttonVisible(const QString& key) const;
  void setButtonVisible(const QString& key, bool on);
  bool buttonEnabled(const QString& key) const;
  void setButtonEnabled(const QString& key, bool on);
  int buttonValue(const QString& key) const;
  void setButtonValue(const QString& key, int value);
  QString buttonImage(const QString& key) const;
  void setButtonImage(const QString& key, const QString& imageKey);
  QString buttonToolTip(const QString& key) const;
  void setButtonToolTip(const QString& key, const QString& text);
  QString buttonTag(const QString& key) const;
  void setButtonTag(const QString& key, const QString& tag);
  // Presses a button as the user does (tests, menu shortcuts).
  void click(const QString& key);

 signals:
  void ButtonClick(const QString& key);
  void ButtonMenuClick(const QString& buttonKey, const QString& menuKey);

 private:
  struct Button {
    QAction* action = nullptr;
    QMenu* menu = nullptr;
    QWidget* spacer = nullptr;
    QString image;
    QString tag;
    int style = tbrDefault;
    QHash<QString, QString> menuTags;
  };
  Button& button(const QString& key);
  const Button& button(const QString& key) const;
  QAction* addKeyed(const QString& key, Button b);

  QHash<QString, Button> buttons_;
  const IconRegistry* images_;
};

}  // namespace tarvik::ui
