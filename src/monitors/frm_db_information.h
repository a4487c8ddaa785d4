#pragma once
// The database information window: version, database, instance, memory,
// parameters, NLS, control files, log files and archived logs of the
// logged-on database or of one reached through a database link, one tab
// each, each tab read from the server when it is first shown.

#include <QString>
#include <QWidget>

#include <array>

#include "core/editor_request.h"

namespace tarvik::core {
class WindowActivation;
}
namespace tarvik::ui {
class FlexGrid;
class TabStrip;
class Toolbar;
}  // namespace tarvik::ui

namespace tarvik::monitors {

class frmDBInformation : public QWidget {
  Q_OBJECT
 public:
  explicit frmDBInformation(const core::EditorRequest& request, QWidget* parent = nullptr);
  ~frmDBInformation() override;

  QString InformationDatabase() const { return database_; }
  bool TabLoaded(int tab) const { return loaded_[static_cast<size_t>(tab)]; }
  ui::TabStrip* tabObject() const { return tabs_; }
  ui::Toolbar* Toolbar() const { return toolbar_; }
  // The grid of tab 1 to 9 (fgVersion ... fgArchive).
  ui::FlexGrid* Grid(int tab) const { return grids_[static_cast<size_t>(tab)]; }

  void Form_Activate();
  void LoadInformationTab(int tabIndex, bool reloadAll);
  void ButtonClick(const QString& key);

 protected:
  void resizeEvent(QResizeEvent* e) override;

 private:
  void tabClick();
  void layout();
  QString suffix() const;
  // True when the view can be read; otherwise the grid is emptied.
  bool probe(const QString& view, int tab);
  void loadVersion();
  void loadTransposed(int tab, const QString& view);
  void loadSga();
  void loadFilled(int tab, const QString& sql);
  void loadNls();

  QString database_;
  std::array<bool, 10> loaded_{};
  std::array<ui::FlexGrid*, 10> grids_{};
  std::array<QWidget*, 10> frames_{};
  ui::TabStrip* tabs_ = nullptr;
  ui::Toolbar* toolbar_ = nullptr;
  core::WindowActivation* activation_ = nullptr;
  int shownTab_ = 0;
};

}  // namespace tarvik::monitors
