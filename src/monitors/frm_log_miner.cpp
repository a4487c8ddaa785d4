#include "monitors/frm_log_miner.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QRegularExpression>
#include <QResizeEvent>

#include <cmath>

#include "core/activation.h"
#include "core/frmedit.h"
#include "core/frmmenu.h"
#include "core/frmselectitem.h"
#include "core/globals.h"
#include "core/logon.h"
#include "core/messages.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/controls.h"
#include "platform/ui/design_size.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/icon_registry.h"
#include "platform/ui/list_view.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"
#include "platform/ui/twips.h"

namespace tarvik::monitors {

namespace {

constexpr int kMinWidth = 7500;
constexpr int kMinHeight = 6180;
const QString kEndLogMiner = QStringLiteral("begin sys.DBMS_LOGMNR.END_LOGMNR; end;");
const QString kAddOnline = QStringLiteral("Add online redo log file");
const QString kAddArchived = QStringLiteral("Add archived log file");
const QString kRemoveFile = QStringLiteral("Remove file");

double round5(double v) { return std::nearbyint(v * 100000.0) / 100000.0; }

// A time bound in the form the window fills in becomes a date; anything
// else (SYSDATE, an expression) stays as typed.
QString timeBound(const QString& text) {
  static const QRegularExpression filled(QStringLiteral("^\\d{4}-\\d{2}-\\d{2} \\d{2}:\\d{2}:\\d{2}$"));
  if (!filled.match(text).hasMatch()) return text;
  return QStringLiteral("to_date('") + text + QStringLiteral("','yyyy-mm-dd hh24:mi:ss')");
}

}  // namespace

QString LogContentsQuery(const QStringList& columns, const QString& clause) {
  QString sql = columns.isEmpty() ? QStringLiteral("SELECT * ")
                                  : QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QChar(' ');
  sql += QStringLiteral("\r\nFROM   V$LOGMNR_CONTENTS \r\n");
  return sql + clause;
}

QString StartLogMinerBlock(const RangeBox& startScn, const RangeBox& endScn, const RangeBox& startTime,
                           const RangeBox& endTime) {
  QString a;
  if (startScn.text != startScn.tag) a += QStringLiteral("startScn => ") + startScn.text + QStringLiteral(", ");
  if (endScn.text != endScn.tag) a += QStringLiteral("endScn => ") + endScn.text + QStringLiteral(", ");
  if (startTime.text != startTime.tag)
    a += QStringLiteral("startTime => ") + timeBound(startTime.text) + QStringLiteral(", ");
  if (endTime.text != endTime.tag) a += QStringLiteral("endTime => ") + timeBound(endTime.text) + QStringLiteral(", ");
  return QStringLiteral("begin SYS.DBMS_LOGMNR.START_LOGMNR(") + a +
         QStringLiteral("Options => SYS.DBMS_LOGMNR.DICT_FROM_ONLINE_CATALOG); end;");
}

double ClampColumnSplit(double ratio, double height) {
  if (height <= 0) return ratio;
  if (height * ratio < 390) ratio = round5(390 / height + 0.000005);
  if ((1 - ratio) * height < 390) ratio = round5(1 - 390 / height);
  return ratio;
}

frmLogMiner::frmLogMiner(QWidget* parent) : QWidget(parent) {
  setWindowTitle(QStringLiteral("LogMiner"));
  tabs_ = new ui::TabStrip(this);
  tabs_->setObjectName(QStringLiteral("tabObject"));
  tabs_->addTab(QStringLiteral("logfile"), QStringLiteral("Add Log File"));
  tabs_->addTab(QStringLiteral("start"), QStringLiteral("Start LogMiner"));
  tabs_->addTab(QStringLiteral("select"), QStringLiteral("Viwe Log information"));
  for (int n = 0; n <= 3; ++n) {
    auto* f = new QWidget(this);
    f->setObjectName(QStringLiteral("fraBorder%1").arg(n));
    f->hide();
    frames_[static_cast<size_t>(n)] = f;
  }
  auto grid = [](QWidget* parent, const char* name) {
    auto* g = new ui::FlexGrid(parent);
    g->setObjectName(QString::fromLatin1(name));
    g->setRows(1);
    g->setFixedRows(1);
    g->setAllowUserResizing(true);
    return g;
  };
  fgFile_ = grid(frames_[1], "fgFile");
  fgFile_->setCols(2);
  fgFile_->setFixedCols(1);
  fgFile_->setTextMatrix(0, 1, QStringLiteral("Log File"));
  fgFile_->setColWidth(0, 300);
  fgFile_->setColWidth(1, 6000);
  fgFile_->setSelectionMode(ui::flexSelectionByRow);
  fg_ = grid(frames_[3], "fg");
  fg_->setCols(1);
  fg_->setFixedCols(1);
  fg_->setEditable(ui::flexEDKbdMouse);

  buildRangeBoxes();
  buildQueryPage();
  buildCommands();
  connectEvents();
  ui::Twips::resize(this, kMinWidth, kMinHeight);
  selectStep(1);
  core::WindowActivation::Steps steps;
  steps.first = [this] { firstActivate(); };
  activation_ = new core::WindowActivation(this, std::move(steps));
}

// Step 2: the SCN and time range.
void frmLogMiner::buildRangeBoxes() {
  auto label = [this](const QString& text, int left, int top) {
    auto* l = new QLabel(text, frames_[2]);
    l->setObjectName(QStringLiteral("lblTitle"));
    ui::Twips::move(l, left, top);
    return l;
  };
  auto box = [this](const char* name, int left, int top) {
    auto* t = new ui::TextBox(frames_[2]);
    t->setObjectName(QString::fromLatin1(name));
    ui::Twips::setGeometry(t, left, top, 2400, 315);
    return t;
  };
  label(QStringLiteral("Start"), 1200, 300);
  label(QStringLiteral("End"), 3900, 300);
  label(QStringLiteral("Scn"), 300, 660);
  label(QStringLiteral("Time"), 300, 1140);
  label(QStringLiteral("~"), 3690, 660);
  label(QStringLiteral("~"), 3690, 1140);
  txtStartScn_ = box("txtStartScn", 1200, 600);
  txtEndScn_ = box("txtEndScn", 3900, 600);
  txtStartTime_ = box("txtStartTime", 1200, 1080);
  txtEndTime_ = box("txtEndTime", 3900, 1080);
}

// Step 3's query page: the columns to show and the WHERE clause.
void frmLogMiner::buildQueryPage() {
  lblColumn_ = new QLabel(QStringLiteral("Select columns"), frames_[0]);
  lblColumn_->setObjectName(QStringLiteral("lblColumn"));
  lvwColumn_ = new ui::ListView(frames_[0]);
  lvwColumn_->setObjectName(QStringLiteral("lvwColumn"));
  lvwColumn_->setCheckboxes(true);
  lvwColumn_->addColumnHeader(QStringLiteral("Column"));
  lvwColumn_->setSmallIcons(&ui::ToolbarImages());
  lblLine_ = new ui::SplitterBar(Qt::Horizontal, frames_[0]);
  lblLine_->setObjectName(QStringLiteral("lblLine"));
  lblWhere_ = new QLabel(QStringLiteral("Where clause"), frames_[0]);
  lblWhere_->setObjectName(QStringLiteral("lblWhere"));
  txtWhere_ = new ui::RichTextBox(frames_[0]);
  txtWhere_->setObjectName(QStringLiteral("txtWhere"));
  connect(lblLine_, &ui::SplitterBar::DragOver, this, [this](int, int y) { DragColumnSplitter(y); });
}

void frmLogMiner::buildCommands() {
  cmdBack_ = new QPushButton(QStringLiteral("<< Back"), this);
  cmdBack_->setObjectName(QStringLiteral("cmdBack"));
  cmdNext_ = new QPushButton(QStringLiteral("Next >>"), this);
  cmdNext_->setObjectName(QStringLiteral("cmdNext"));
  cmdClose_ = new QPushButton(QStringLiteral("Close"), this);
  cmdClose_->setObjectName(QStringLiteral("cmdClose"));
  for (QPushButton* b : {cmdBack_, cmdNext_, cmdClose_}) ui::Twips::resize(b, 1200, 360);
  cmdBack_->setEnabled(false);
  cmdNext_->setEnabled(false);
  connect(cmdBack_, &QPushButton::clicked, this, &frmLogMiner::cmdBack_Click);
  connect(cmdNext_, &QPushButton::clicked, this, &frmLogMiner::cmdNext_Click);
  connect(cmdClose_, &QPushButton::clicked, this, &QWidget::close);

  toolbar_ = new ui::Toolbar(this);
  toolbar_->setObjectName(QStringLiteral("Toolbar"));
  toolbar_->setImageList(&ui::ToolbarImages());
  struct Button {
    const char* key;
    int style;
    const char* tip;
  };
  for (const Button& b : {Button{"add1", ui::tbrDefault, "Add online redo logs file"},
                          Button{"add2", ui::tbrDefault, "Add archived log file"},
                          Button{"delete", ui::tbrDefault, "Remove file"}, Button{"execute", ui::tbrDefault, "Execute"},
                          Button{"next", ui::tbrDefault, "Fatch next page"},
                          Button{"last", ui::tbrDefault, "Fatch last page"}, Button{"break", ui::tbrDefault, "Break"},
                          Button{"sql", ui::tbrCheck, ""}}) {
    const QString key = QString::fromLatin1(b.key);
    toolbar_->addButton(key, key, b.style, QString::fromUtf8(b.tip));
  }
  connect(toolbar_, &ui::Toolbar::ButtonClick, this, &frmLogMiner::ButtonClick);
}

void frmLogMiner::connectEvents() {
  connect(tabs_, &ui::TabStrip::BeforeClick, this, [this](bool* cancel) {
    if (!tabChangeByCode_) {
      *cancel = true;
      return;
    }
    if (step_ >= 1) frames_[static_cast<size_t>(step_)]->hide();
  });
  connect(tabs_, &ui::TabStrip::Click, this, [this] {
    if (tabChangeByCode_) tabClick();
  });
  connect(fgFile_, &ui::FlexGrid::MouseDown, this, [this](int button, int, int, int) {
    if (fgFile_->mouseRow() >= 0) fgFile_->setRow(fgFile_->mouseRow());
    if (button == Qt::RightButton) subMenuItem();
  });
  connect(fg_, &ui::FlexGrid::BeforeEdit, this, [this](int, int col, bool* cancel) {
    if (fg_->colComboList(col).isEmpty()) *cancel = true;
  });
  connect(fg_, &ui::FlexGrid::CellButtonClick, this, [this](int row, int col) {
    core::ValueEditorText = fg_->textMatrix(row, col);
    core::frmEdit viewer(this);
    viewer.cmdOK->hide();
    viewer.exec();
  });
}

frmLogMiner::~frmLogMiner() = default;

void frmLogMiner::Form_Activate() { activation_->Activate(); }

void frmLogMiner::firstActivate() {
  try {
    connection_ = std::make_shared<ado::Connection>();
    connection_->Open(core::MainConnectionString(core::CurrentUser, core::CurrentPassword, core::CurrentDataSource),
                      QString(), QString());
    LoadColumnList();
  } catch (const std::exception& e) {
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmLogMiner::selectStep(int step) {
  tabChangeByCode_ = true;
  if (tabs_->selectedIndex() == step) {
    if (step_ >= 1) frames_[static_cast<size_t>(step_)]->hide();
    tabClick();
  } else {
    tabs_->select(step);
  }
  tabChangeByCode_ = false;
}

void frmLogMiner::tabClick() {
  step_ = tabs_->selectedIndex();
  QWidget* frame = frames_[static_cast<size_t>(step_)];
  frame->show();
  frame->raise();
  const bool files = step_ == 1, contents = step_ == 3;
  if (step_ == 1) {
    enableNext();
    cmdBack_->setEnabled(false);
  } else {
    cmdNext_->setEnabled(step_ == 2);
    cmdBack_->setEnabled(true);
  }
  toolbar_->setVisible(step_ != 2);
  for (const char* key : {"add1", "add2", "delete"}) toolbar_->setButtonVisible(QString::fromLatin1(key), files);
  for (const char* key : {"execute", "next", "last", "break", "sql"})
    toolbar_->setButtonVisible(QString::fromLatin1(key), contents);
  if (contents)
    for (const char* key : {"next", "last", "break"}) toolbar_->setButtonEnabled(QString::fromLatin1(key), false);
  frames_[0]->hide();
}

void frmLogMiner::enableNext() { cmdNext_->setEnabled(fgFile_->rows() > 1); }

void frmLogMiner::runBlock(const QString& block) {
  ado::Command cmd;
  cmd.setActiveConnection(*connection_);
  cmd.setCommandType(ado::adCmdText);
  cmd.setCommandText(block);
  cmd.Execute();
}

void frmLogMiner::cmdNext_Click() {
  if (step_ == 1 && fgFile_->rows() <= 1) {
    core::ShowNoticeBox(QStringLiteral("Log File를 선택하세요!"));
    return;
  }
  if (step_ == 3) {
    core::ShowNoticeBox(QStringLiteral("선택오류!"));
    return;
  }
  try {
    if (!connection_) throw std::runtime_error("LogMiner session is not open");
    if (step_ == 1) {
      registerFiles();
      readRange();
      selectStep(2);
    } else {
      startLogMiner();
      selectStep(3);
      fg_->setRows(1);
    }
  } catch (const std::exception& e) {
    // the window stays on its step with its session; Next starts over
    core::ShowErrorBox(core::ErrorDescription(e));
  }
}

void frmLogMiner::registerFiles() {
  ado::Command cmd;
  cmd.setActiveConnection(*connection_);
  cmd.setCommandType(ado::adCmdText);
  cmd.setCommandText(QStringLiteral("begin SYS.DBMS_LOGMNR.ADD_LOGFILE(?, ?); end;"));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("logfilename"), ado::adVarChar, ado::adParamInput, 255,
                                              QString()));
  cmd.Parameters().Append(cmd.CreateParameter(QStringLiteral("options"), ado::adInteger, ado::adParamInput, 0, 1));
  for (int i = 1; i < fgFile_->rows(); ++i) {
    cmd.Parameters().Item(QStringLiteral("logfilename")).setValue(fgFile_->textMatrix(i, 1));
    cmd.Parameters().Item(QStringLiteral("options")).setValue(i == 1 ? 1 : 3);
    cmd.Execute();
  }
}

void frmLogMiner::readRange() {
  ado::Recordset rs;
  rs.Open(QStringLiteral("SELECT to_char(min(LOW_TIME),'yyyy-mm-dd hh24:mi:ss') as DATE_FROM, "
                         "       to_char(max(HIGH_TIME),'yyyy-mm-dd hh24:mi:ss') as DATE_TO, "
                         "       min(LOW_SCN) as SCN_FROM, "
                         "       max(NEXT_SCN) - 1 as SCN_TO "
                         "FROM   V$LOGMNR_LOGS"),
          *connection_);
  if (!rs.Eof()) {
    txtStartTime_->setText(core::FieldText(rs.Fields(QStringLiteral("DATE_FROM"))));
    txtEndTime_->setText(core::FieldText(rs.Fields(QStringLiteral("DATE_TO"))));
    txtStartScn_->setText(core::FieldText(rs.Fields(QStringLiteral("SCN_FROM"))));
    txtEndScn_->setText(core::FieldText(rs.Fields(QStringLiteral("SCN_TO"))));
  }
  for (ui::TextBox* t : {txtStartScn_, txtEndScn_, txtStartTime_, txtEndTime_}) t->setTag(t->text());
  rs.Close();
}

void frmLogMiner::startLogMiner() {
  auto boxOf = [](ui::TextBox* t) { return RangeBox{t->text(), t->tag()}; };
  runBlock(StartLogMinerBlock(boxOf(txtStartScn_), boxOf(txtEndScn_), boxOf(txtStartTime_), boxOf(txtEndTime_)));
}

void frmLogMiner::cmdBack_Click() {
  if (step_ == 1) {
    core::ShowNoticeBox(QStringLiteral("선택오류!"));
    return;
  }
  selectStep(1);
  try {
    if (connection_) runBlock(kEndLogMiner);
  } catch (const std::exception& e) {
    core::ShowPlainBox(core::ErrorDescription(e));
  }
}

void frmLogMiner::subMenuItem() {
  QStringList items{kAddOnline, kAddArchived};
  if (fgFile_->mouseRow() > 0) items << kRemoveFile;
  RunFileListAction(core::PopupMenuHost(this, items));
}

void frmLogMiner::RunFileListAction(const QString& choice) {
  if (choice == kAddOnline || choice == kAddArchived) {
    core::frmSelectItem picker(this);
    if (choice == kAddOnline) {
      core::SelectItemColumn = QStringLiteral("2");
      core::SqlBuffer = QStringLiteral("SELECT a.GROUP#, b.MEMBER, a.STATUS, a.THREAD#, a.SEQUENCE#, "
                                       "       a.BYTES, a.MEMBERS, a.ARCHIVED, a.FIRST_CHANGE#, a.FIRST_TIME "
                                       "FROM   V$LOGFILE b, "
                                       "       V$LOG a "
                                       "WHERE  b.GROUP# = a.GROUP# "
                                       "ORDER BY a.GROUP#");
      ui::Twips::resize(&picker, 10200, 4500);
    } else {
      core::SelectItemColumn = QStringLiteral("3");
      core::SqlBuffer = QStringLiteral("SELECT * FROM V$ARCHIVED_LOG");
      ui::Twips::resize(&picker, 12000, 6000);
    }
    core::ValueEditorText.clear();
    core::CenterForm(&picker);
    picker.exec();
    if (!core::ValueEditorText.isEmpty()) {
      fgFile_->setRows(1);
      const QStringList pieces = core::ValueEditorText.split(QChar('\r'));
      for (int i = 1; i < pieces.size(); ++i) {
        const int row = fgFile_->rows();
        fgFile_->setRows(row + 1);
        fgFile_->setTextMatrix(row, 1, pieces.at(i));
      }
    }
  } else if (choice == kRemoveFile) {
    if (fgFile_->row() > 0) fgFile_->removeItem(fgFile_->row());
  }
  enableNext();
}

void frmLogMiner::ButtonClick(const QString& key) {
  if (key == QLatin1String("add1")) RunFileListAction(kAddOnline);
  else if (key == QLatin1String("add2")) RunFileListAction(kAddArchived);
  else if (key == QLatin1String("delete")) RunFileListAction(kRemoveFile);
  else if (key == QLatin1String("execute")) FetchLogContents(QStringLiteral("First"));
  else if (key == QLatin1String("next")) FetchLogContents(QStringLiteral("Next"));
  else if (key == QLatin1String("last")) FetchLogContents(QStringLiteral("Last"));
  else if (key == QLatin1String("break")) breakRequested_ = true;
  else if (key == QLatin1String("sql")) showQueryPage(toolbar_->buttonValue(key) == 1);
}

void frmLogMiner::showQueryPage(bool on) {
  frames_[0]->setVisible(on);
  frames_[3]->setVisible(!on);
  if (on) {
    frames_[0]->raise();
    LayoutColumnPage();
  }
}

void frmLogMiner::LoadColumnList() {
  core::SqlBuffer = QStringLiteral("SELECT COLUMN_NAME, DATA_TYPE "
                                   "FROM   DBA_TAB_COLUMNS "
                                   "WHERE  OWNER = 'SYS' "
                                   "AND    TABLE_NAME = 'V_$LOGMNR_CONTENTS' "
                                   "ORDER BY COLUMN_ID ");
  ado::Recordset rs;
  rs.Open(core::SqlBuffer, *connection_);
  while (!rs.Eof()) {
    const QString name = core::FieldText(rs.Fields(QStringLiteral("COLUMN_NAME")));
    const QString type = core::FieldText(rs.Fields(QStringLiteral("DATA_TYPE")));
    QString icon;
    if (type == QLatin1String("CHAR") || type == QLatin1String("VARCHAR2") || type == QLatin1String("CLOB") ||
        type == QLatin1String("LONG"))
      icon = QStringLiteral("col_char");
    else if (type == QLatin1String("NUMBER"))
      icon = QStringLiteral("col_number");
    else if (type == QLatin1String("DATE"))
      icon = QStringLiteral("col_date");
    else if (type == QLatin1String("RAW") || type == QLatin1String("LONGRAW") || type == QLatin1String("BLOB"))
      icon = QStringLiteral("col_raw");
    ui::ListItem* item = lvwColumn_->add(QString(), name, icon);
    item->setChecked(name == QLatin1String("SCN") || name == QLatin1String("TIMESTAMP") ||
                     name == QLatin1String("SESSION#") || name == QLatin1String("SQL_REDO"));
    rs.MoveNext();
  }
  rs.Close();
}

void frmLogMiner::releaseContents() {
  if (!contents_) return;
  core::CloseQuietly(*contents_);
  contents_.reset();
}

void frmLogMiner::FetchLogContents(const QString& mode) {
  QPointer<frmLogMiner> self(this);
  toolbar_->setButtonEnabled(QStringLiteral("break"), true);
  for (const char* key : {"next", "last", "execute"}) toolbar_->setButtonEnabled(QString::fromLatin1(key), false);
  toolbar_->setButtonValue(QStringLiteral("sql"), 0);
  showQueryPage(false);
  breakRequested_ = false;
  fetching_ = true;
  bool remain = false;
  try {
    if (mode == QLatin1String("First")) {
      releaseContents();
      QStringList columns;
      for (int i = 1; i <= lvwColumn_->count(); ++i)
        if (lvwColumn_->itemAt(i)->checked()) columns << lvwColumn_->itemAt(i)->text();
      lastQuery_ = LogContentsQuery(columns, txtWhere_->text());
      if (!connection_) throw std::runtime_error("LogMiner session is not open");
      contents_ = std::make_unique<ado::Recordset>();
      contents_->Open(lastQuery_, *connection_);
      ui::RedrawGuard redraw(fg_);
      const int fields = contents_->Fields().Count();
      fg_->setRows(1);
      fg_->setCols(fields + 1);
      for (int k = 1; k <= fields; ++k) {
        ado::Field& f = contents_->Fields(k - 1);
        fg_->setTextMatrix(0, k, core::ToProperCase(f.Name()));
        const int type = f.Type();
        QString button;
        if (type == ado::adDate || type == ado::adDBTimeStamp) {
          fg_->setColDataType(k, ui::flexDTDate);
        } else if (type == ado::adNumeric || type == ado::adVarNumeric) {
          fg_->setColDataType(k, 5);
        } else {
          fg_->setColDataType(k, ui::flexDTString);
          if (type != ado::adVarBinary && f.DefinedSize() > 60) button = QStringLiteral("...");
        }
        fg_->setColComboList(k, button);
      }
    }
    if (contents_ && contents_->Fields().Count() > 0) {
      const bool all = mode == QLatin1String("Last");
      const int page = std::max(1, core::FetchPageSize);
      fg_->setRedraw(false);
      while (!contents_->Eof()) {
        int n = 0;
        for (; n < page && !contents_->Eof(); ++n) {
          const int row = fg_->rows();
          fg_->setRows(row + 1);
          fg_->setTextMatrix(row, 0, QString::number(row));
          for (int k = 1; k < fg_->cols(); ++k)
            fg_->setTextMatrix(row, k, core::FieldText(contents_->Fields(fg_->textMatrix(0, k))));
          contents_->MoveNext();
        }
        QCoreApplication::processEvents();
        if (!self) return;
        // Back or closing ended LogMiner meanwhile: the fetch ends here
        if (!contents_) break;
        if (breakRequested_ || (!all && n == page)) break;
      }
      if (fg_->rows() < 200) fg_->autoSize(0, fg_->cols() - 1);
      fg_->setRedraw(true);
      remain = contents_ && !contents_->Eof();
    }
  } catch (const std::exception& e) {
    if (!self) return;
    core::ShowErrorBox(core::ErrorDescription(e));
    releaseContents();
    fg_->setRedraw(true);
    remain = false;
  }
  toolbar_->setButtonEnabled(QStringLiteral("next"), remain);
  toolbar_->setButtonEnabled(QStringLiteral("last"), remain);
  toolbar_->setButtonEnabled(QStringLiteral("execute"), true);
  toolbar_->setButtonEnabled(QStringLiteral("break"), false);
  breakRequested_ = false;
  fetching_ = false;
}

void frmLogMiner::LayoutColumnPage() {
  const int h = ui::Twips::height(frames_[0]);
  const int w = ui::Twips::width(frames_[0]);
  if (h <= 0) return;
  ratio_ = ClampColumnSplit(ratio_, h);
  for (QWidget* c : std::initializer_list<QWidget*>{lblColumn_, lvwColumn_, lblWhere_, txtWhere_}) c->setVisible(true);
  const double split = h * ratio_;
  ui::Twips::move(lblColumn_, 60, 60);
  ui::Twips::setGeometry(lvwColumn_, 60, 300, std::max(0, w - 120), std::max(0, int(split - 60 - 300)));
  ui::Twips::setGeometry(lblLine_, 60, int(split - 30), std::max(0, w - 120), 60);
  ui::Twips::move(lblWhere_, 60, int(split + 60));
  ui::Twips::setGeometry(txtWhere_, 60, int(300 + split), std::max(0, w - 120),
                         std::max(0, int((1 - ratio_) * h - 300 - 60)));
}

void frmLogMiner::DragColumnSplitter(int y) {
  const int h = ui::Twips::height(frames_[0]);
  if (h <= 0) return;
  ratio_ = double(y) / h;
  LayoutColumnPage();
}

void frmLogMiner::resizeEvent(QResizeEvent* e) {
  QWidget::resizeEvent(e);
  if (!ui::KeepDesignSize(this, kMinWidth, kMinHeight)) layout();
}

void frmLogMiner::layout() {
  const int w = ui::Twips::toTwips(width());
  const int h = ui::Twips::toTwips(height());
  ui::Twips::setGeometry(tabs_, 0, 0, w, ui::Twips::toTwips(tabs_->sizeHint().height()));
  const int fw = std::max(0, w - 120), fh = std::max(0, h - 360 - 600);
  for (QWidget* f : frames_) ui::Twips::setGeometry(f, 60, 360, fw, fh);
  ui::Twips::setGeometry(fgFile_, 60, 150, std::max(0, fw - 120), std::max(0, fh - 150 - 60));
  ui::Twips::setGeometry(fg_, 60, 150, std::max(0, fw - 120), std::max(0, fh - 150 - 60));
  const int top = 360 + fh + 60;
  const int closeLeft = w - ui::Twips::width(cmdClose_) - 120;
  ui::Twips::move(cmdClose_, closeLeft, top);
  const int nextLeft = closeLeft - ui::Twips::width(cmdNext_) - 60;
  ui::Twips::move(cmdNext_, nextLeft, top);
  ui::Twips::move(cmdBack_, nextLeft - ui::Twips::width(cmdBack_) - 60, top);
  ui::Twips::setGeometry(toolbar_, 360, top, std::max(0, nextLeft - 60 - ui::Twips::width(cmdBack_) - 420),
                         ui::Twips::toTwips(toolbar_->sizeHint().height()));
  LayoutColumnPage();
}

void frmLogMiner::closeEvent(QCloseEvent* e) {
  if (step_ == 2 || step_ == 3) {
    try {
      if (connection_) runBlock(kEndLogMiner);
    } catch (const std::exception&) {
      // closing goes on whatever ending LogMiner says
    }
    releaseContents();
    if (connection_) {
      try {
        connection_->Close();
      } catch (const std::exception&) {
      }
      connection_.reset();
    }
  }
  QWidget::closeEvent(e);
}

}  // namespace tarvik::monitors
