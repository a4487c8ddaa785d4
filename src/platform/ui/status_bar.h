#pragma once

#include <QHash>
#include <QStatusBar>

class QLabel;

namespace tarvik::ui {

// A status bar of panels by key.
class StatusBar : public QStatusBar {
  Q_OBJECT
 public:
  explicit StatusBar(QWidget* parent = nullptr);

  // A panel of a width in twips (-1: fits its text); `spring` takes the rest.
  void addPanel(const QString& key, const QString& text = QString(), int widthTwips = -1, bool spring = false);
  QString panelText(const QString& key) const;  // a missing key throws
  void setPanelText(const QString& key, const QString& text);
  QLabel* panel(const QString& key) const;

 signals:
  void PanelDblClick(const QString& key);

 protected:
  bool eventFilter(QObject* obj, QEvent* e) override;

 private:
  QHash<QString, QLabel*> panels_;
};

// The band container at the top of a window; each band keeps a minimum size.
class CoolBar : public QWidget {
  Q_OBJECT
 public:
  explicit CoolBar(QWidget* parent = nullptr);
  // Adds a band holding a child, with its minimum size in twips; `alignRight`
  // puts it at the right end.
  void addBand(QWidget* child, int minWidthTwips, int minHeightTwips, bool alignRight = false);
};

}  // namespace tarvik::ui
