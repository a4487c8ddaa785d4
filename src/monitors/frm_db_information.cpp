#include "monitors/frm_db_information.h"

#include <QResizeEvent>
#include <QStringList>

#include "core/activation.h"
#include "core/fillers.h"
#include "core/fonts.h"
#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/recordset.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"
#include "platform/ui/ui_services.h"
#include "platform/win/varianttext.h"

namespace tarvik::monitors {

namespace {

constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;

struct TabSpec {
  const char* caption;
  const char* key;
  const char* grid;
};

const TabSpec kTabs[] = {
    {"Version", "version", "fgVersion"},     {"Database", "database", "fgDatabase"},
    {"Instance", "instance", "fgInstance"},  {"SGA", "sga", "fgSGA"},
    {"Parameters", "parameter", "fgParameter"}, {"NLS", "nls", "fgNLS"},
    {"Control file", "controlfile", "fgControl"}, {"Log file", "log", "fgLog"},
    {"Archive log", "archive", "fgArchive"},
};

void setHeader(ui::FlexGrid* g, const QStringList& captions, const QList<int>& widths) {
  g->setCols(static_cast<int>(captions.size()));
  for (int c = 0; c < captions.size(); ++c) {
    g->setTextMatrix(0, c, captions[c]);
    g->setColWidth(c, widths[c]);
  }
}

}  // namespace

frmDBInformation::frmDBInformation(const core::EditorRequest& request, QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("Database Information"));
  toolbar_ = new ui::Toolbar(this);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  toolbar_->addButton(QStringLiteral("refresh"), QString(), ui::tbrDefault, QStringLiteral("refresh"));
  toolbar_->addButton(QStringLiteral("close"), QString(), ui::tbrDefault, QStringLiteral("close"));
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, &frmDBInformation::ButtonClick);
  tabs_ = new ui::TabStrip(this);
  tabs_->setObjectName(QStringLiteral("tabObject"));
  for (int n = 1; n <= 9; ++n) {
    const TabSpec& t = kTabs[n - 1];
    tabs_->addTab(QString::fromLatin1(t.key), QString::fromLatin1(t.caption));
    auto* frame = new QWidget(this);
    frame->setObjectName(QStringLiteral("fraBorder%1").arg(n));
    frame->hide();
    auto* g = new ui::FlexGrid(frame);
    g->setObjectName(QString::fromLatin1(t.grid));
    g->setRows(1);
    g->setFixedRows(1);
    g->setAllowUserResizing(true);
    if (n <= 4) {
      g->setEditable(ui::flexEDKbdMouse);
    } else {
      g->setEditable(ui::flexEDNone);
      g->setSelectionMode(ui::flexSelectionByRow);
      g->setExplorerBar(ui::flexExSortAndMove);
    }
    frames_[static_cast<size_t>(n)] = frame;
    grids_[static_cast<size_t>(n)] = g;
  }
  setHeader(grids_[1], {QString(), QStringLiteral("Banner")}, {300, 6300});
  for (int n : {2, 3, 4}) setHeader(grids_[static_cast<size_t>(n)], {QString(), QStringLiteral("Item"), QStringLiteral("Value")}, {270, 3000, 3000});
  setHeader(grids_[6],
            {QString(), QStringLiteral("Parameter"), QStringLiteral("Session"), QStringLiteral("Instance"),
             QStringLiteral("Database")},
            {240, 2400, 2400, 2400, 2400});
  for (int n = 1; n <= 9; ++n) grids_[static_cast<size_t>(n)]->setFixedCols(1);
  for (int n : {2, 3, 4, 6}) grids_[static_cast<size_t>(n)]->setFrozenCols(1);
  grids_[5]->setFrozenCols(2);
  connect(tabs_, &ui::TabStrip::BeforeClick, this, [this](bool*) {
    if (shownTab_ > 0) frames_[static_cast<size_t>(shownTab_)]->hide();
  });
  connect(tabs_, &ui::TabStrip::Click, this, &frmDBInformation::tabClick);

  ui::Twips::resize(this, kMinWidth, kMinHeight);
  database_ = request.RequestDatabase;

  core::WindowActivation::Steps steps;
  steps.fonts = [this] {
    for (int n : {1, 2, 3}) core::ApplyFontSetting(grids_[static_cast<size_t>(n)], core::GridFont);
    update();
  };
  steps.first = [this] {
    setWindowTitle(QStringLiteral("Database Information : ") + database_);
    tabClick();
  };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

frmDBInformation::~frmDBInformation() = default;

void frmDBInformation::Form_Activate() { activation_->Activate(); }

void frmDBInformation::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!ui::KeepDesignSize(this, kMinWidth, kMinHeight)) layout();
}

void frmDBInformation::layout() {
  const int w = ui::Twips::toTwips(width());
  const int h = ui::Twips::toTwips(height());
  const int tbHeight = ui::Twips::toTwips(toolbar_->sizeHint().height());
  ui::Twips::setGeometry(toolbar_, 0, 30, w, tbHeight);
  const int top = 30 + tbHeight + 30;
  ui::Twips::setGeometry(tabs_, 0, top, w, h - top);
  const int frameWidth = std::max(0, w - 120);
  const int frameHeight = std::max(0, h - top - 390 - 60);
  for (int n = 1; n <= 9; ++n) {
    ui::Twips::setGeometry(frames_[static_cast<size_t>(n)], 60, top + 390, frameWidth, frameHeight);
    ui::Twips::setGeometry(grids_[static_cast<size_t>(n)], 60, 60, std::max(0, frameWidth - 120),
                           std::max(0, frameHeight - 120));
  }
}

void frmDBInformation::tabClick() {
  shownTab_ = tabs_->selectedIndex();
  if (shownTab_ < 1) return;
  QWidget* frame = frames_[static_cast<size_t>(shownTab_)];
  frame->show();
  frame->raise();
  LoadInformationTab(shownTab_, false);
  update();
}

void frmDBInformation::ButtonClick(const QString& key) {
  try {
    if (key == QLatin1String("refresh")) LoadInformationTab(tabs_->selectedIndex(), true);
    else if (key == QLatin1String("close")) close();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

QString frmDBInformation::suffix() const { return core::GetLinkSuffix(database_); }

void frmDBInformation::LoadInformationTab(int tabIndex, bool reloadAll) {
  if (reloadAll) loaded_.fill(false);
  if (tabIndex < 1 || tabIndex > 9 || loaded_[static_cast<size_t>(tabIndex)]) return;
  ui::HourglassGuard wait;
  switch (tabIndex) {
    case 1: loadVersion(); break;
    case 2: loadTransposed(2, QStringLiteral("V$DATABASE")); break;
    case 3: loadTransposed(3, QStringLiteral("V$INSTANCE")); break;
    case 4: loadSga(); break;
    case 5:
      if (probe(QStringLiteral("V$PARAMETER"), 5))
        loadFilled(5, QStringLiteral("SELECT * FROM V$PARAMETER") + suffix());
      break;
    case 6: loadNls(); break;
    case 7:
      if (probe(QStringLiteral("V$CONTROLFILE"), 7))
        loadFilled(7, QStringLiteral("SELECT * FROM V$CONTROLFILE") + suffix());
      break;
    case 8:
      if (probe(QStringLiteral("V$LOGFILE"), 8))
        loadFilled(8, QStringList({QStringLiteral("SELECT a.GROUP#, b.MEMBER, a.STATUS, a.THREAD#, a.SEQUENCE#, "),
                                   QStringLiteral("       a.BYTES, a.MEMBERS, a.ARCHIVED, a.FIRST_CHANGE#, a.FIRST_TIME "),
                                   QStringLiteral("FROM   V$LOGFILE") + suffix() + QStringLiteral(" b, "),
                                   QStringLiteral("       V$LOG") + suffix() + QStringLiteral(" a "),
                                   QStringLiteral("WHERE  b.GROUP# = a.GROUP# "), QStringLiteral("ORDER BY a.GROUP#")})
                          .join(QStringLiteral("\r\n")));
      break;
    case 9:
      if (probe(QStringLiteral("V$ARCHIVED_LOG"), 9))
        loadFilled(9, QStringLiteral("SELECT * FROM V$ARCHIVED_LOG") + suffix());
      break;
  }
  loaded_[static_cast<size_t>(tabIndex)] = true;
}

bool frmDBInformation::probe(const QString& view, int tab) {
  if (core::CanSelectFrom(view + suffix(), false)) return true;
  ui::FlexGrid* g = grids_[static_cast<size_t>(tab)];
  g->setRows(tab == 5 ? 0 : 1);
  return false;
}

void frmDBInformation::loadVersion() {
  ui::FlexGrid* g = grids_[1];
  ado::Recordset rs;
  try {
    g->setRows(1);
    rs.Open(QStringLiteral("SELECT * FROM V$VERSION") + suffix(), core::ConnectionOrMain());
    while (!rs.Eof()) {
      const int row = g->rows();
      g->setRows(row + 1);
      g->setTextMatrix(row, 1, core::FieldText(rs.Fields(0)));
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

// A view of one row, one field per grid row; each further record adds a
// column without a header.
void frmDBInformation::loadTransposed(int tab, const QString& view) {
  ui::FlexGrid* g = grids_[static_cast<size_t>(tab)];
  if (!probe(view, tab)) return;
  ado::Recordset rs;
  try {
    rs.Open(QStringLiteral("SELECT * FROM ") + view + suffix(), core::ConnectionOrMain());
    const int fields = rs.Fields().Count();
    g->setRows(fields + 1);
    for (int k = 0; !rs.Eof(); ++k) {
      g->setCols(k + 3);
      for (int j = 0; j < fields; ++j) {
        if (k == 0) g->setTextMatrix(j + 1, 1, rs.Fields(j).Name());
        g->setTextMatrix(j + 1, k + 2, core::FieldText(rs.Fields(j)));
      }
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmDBInformation::loadSga() {
  ui::FlexGrid* g = grids_[4];
  if (!probe(QStringLiteral("V$SGA"), 4)) return;
  ado::Recordset rs;
  try {
    g->setRows(1);
    rs.Open(QStringLiteral("SELECT * FROM V$SGA") + suffix(), core::ConnectionOrMain());
    while (!rs.Eof()) {
      const int row = g->rows();
      g->setRows(row + 1);
      g->setTextMatrix(row, 1, core::FieldText(rs.Fields(0)));
      g->setTextMatrix(row, 2,
                       win::formatNumber(core::FieldText(rs.Fields(1)).toDouble(), QStringLiteral("###,###,###,###,##0")));
      rs.MoveNext();
    }
    rs.Close();
  } catch (const std::exception& e) {
    core::CloseQuietly(rs);
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmDBInformation::loadFilled(int tab, const QString& sql) {
  ui::FlexGrid* g = grids_[static_cast<size_t>(tab)];
  core::FillGridFromQuery(sql, g);
  if (g->cols() > 0) g->autoSize(0, g->cols() - 1);
}

void frmDBInformation::loadNls() {
  const QString s = suffix();
  const QString sql = QStringList({QStringLiteral("SELECT PARAMETER, "),
                                   QStringLiteral("       max(decode(PART, 1, VALUE)) as \"SESSION\", "),
                                   QStringLiteral("       max(decode(PART, 2, VALUE)) as \"INSTANCE\", "),
                                   QStringLiteral("       max(decode(PART, 3, VALUE)) as \"DATABASE\" "),
                                   QStringLiteral("FROM  (SELECT PARAMETER, VALUE, 1 as PART FROM NLS_SESSION_PARAMETERS") + s,
                                   QStringLiteral("       UNION ALL "),
                                   QStringLiteral("       SELECT PARAMETER, VALUE, 2 as PART FROM NLS_INSTANCE_PARAMETERS") + s,
                                   QStringLiteral("       UNION ALL "),
                                   QStringLiteral("       SELECT PARAMETER, VALUE, 3 as PART FROM NLS_DATABASE_PARAMETERS") + s,
                                   QStringLiteral("       ) "), QStringLiteral("GROUP BY PARAMETER ")})
                          .join(QStringLiteral("\r\n"));
  ui::FlexGrid* g = grids_[6];
  core::FillGridRowsFromQuery(sql, g, 1, 1);
  if (g->cols() > 0) g->autoSize(0, g->cols() - 1);
}

}  // namespace tarvik::monitors
