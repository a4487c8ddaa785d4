// The debugger window's run: the two sessions, the test block started
// without blocking, SYNCHRONIZE and CONTINUE with the stop shown (unit
// source, highlight, backtrace, watches) and the end of a run; the
// breakpoints and the watches themselves are in debug_breakpoints.cpp.
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>
#include <utility>

#include "core/frmabout.h"
#include "core/globals.h"
#include "core/localstore.h"
#include "core/logon.h"
#include "core/messages.h"
#include "core/queries.h"
#include "core/texthelpers.h"
#include "debugger/debug_blocks.h"
#include "debugger/debug_values.h"
#include "debugger/frm_plsql_debuger.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/oo4o/oo4o.h"
#include "platform/ui/flexgrid.h"
#include "platform/ui/flexgrid_data.h"
#include "platform/ui/message_box.h"
#include "platform/ui/rich_text.h"
#include "platform/ui/tab_strip.h"
#include "platform/ui/toolbar.h"

namespace tarvik::debugger {

namespace {

const QStringList kParameterTypes = {"VARCHAR2", "NUMBER", "LONG", "DATE", "RAW", "LONGRAW",
                                     "CHAR", "CURSOR", "CLOB", "BLOB", "BFILE"};

int serverTypeOf(const QString& type) {
  static const std::pair<const char*, int> kTypes[] = {
      {"VARCHAR2", oo4o::ORATYPE_VARCHAR2}, {"NUMBER", oo4o::ORATYPE_NUMBER}, {"LONG", oo4o::ORATYPE_LONG},
      {"DATE", oo4o::ORATYPE_DATE},         {"RAW", oo4o::ORATYPE_RAW},       {"LONGRAW", oo4o::ORATYPE_LONGRAW},
      {"CHAR", oo4o::ORATYPE_CHAR},         {"CURSOR", oo4o::ORATYPE_CURSOR}, {"CLOB", oo4o::ORATYPE_CLOB},
      {"BLOB", oo4o::ORATYPE_BLOB},         {"BFILE", oo4o::ORATYPE_BFILE}};
  for (const auto& [name, code] : kTypes)
    if (type == QLatin1String(name)) return code;
  return oo4o::ORATYPE_VARCHAR2;
}

QString text30(const QVariant& v) { return v.isNull() ? QString() : v.toString().left(30); }

QString unitCaption(const QString& owner, const QString& name, const QString& dblink) {
  return core::GetOwnerPrefix(owner) + name + core::GetLinkSuffix(dblink);
}

// The picture a BFILE points at, read through the control session (the
// target's own PL/SQL would wait for a debugger); none when it cannot be read.
QPixmap filePicture(const QString& locator, const std::shared_ptr<oo4o::OraDatabase>& db) {
  QPixmap picture;
  try {
    oo4o::OraBFile file(locator, db);
    if (file.IsNull()) return picture;
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bfile"));
    file.Open();
    file.CopyToFile(path);
    file.Close();
    picture.load(path);
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
  }
  return picture;
}

const QStringList kInfoBinds = {"P_NAMEspace", "P_NAME", "P_OWNER", "p_dblink", "p_line", "p_terminated",
                                "p_breakpoint", "p_stackdepth", "p_interpreterdepth", "p_reason"};

bool isText(const QString& bind) { return bind == "P_NAME" || bind == "P_OWNER" || bind == "p_dblink"; }

}  // namespace

QString frmPLSQLDebuger::testBlockText() const {
  QString text;
  ui::FlexGrid* grid = scripts_.front();
  for (int r = 0; r < grid->rows(); ++r) text += grid->textMatrix(r, 2) + '\n';
  return text;
}

bool frmPLSQLDebuger::CheckTestParameters() {
  try {
    const QString block = testBlockText().toLower();
    for (int r = 1; r < fgParameter_->rows(); ++r) {
      const QString name = fgParameter_->textMatrix(r, 1).trimmed();
      const QString type = fgParameter_->textMatrix(r, 2).trimmed();
      const QString value = fgParameter_->textMatrix(r, 3);
      auto refuse = [&](const QString& notice, int col) {
        core::ShowNoticeBox(notice);
        fgParameter_->setRowCol(r, col);
        fgParameter_->editCell();
        return false;
      };
      if (!name.isEmpty() && !type.isEmpty()) {
        if (!block.contains(":" + name.toLower()))
          return refuse(QStringLiteral("Parameter Variable이 PL/SQL Script에 없습니다!"), 1);
        if (!kParameterTypes.contains(type.toUpper()))
          return refuse(QStringLiteral("Parameter Variable Type을 정확히 입력 해 주세요!"), 2);
      } else if (!name.isEmpty() || !type.isEmpty() || !value.isEmpty()) {
        return refuse(QStringLiteral("Parameter 입력을 정확히 해 주세요!"), 1);
      }
    }
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::OpenDebugSessions() {
  try {
    if (!oraSession_) oraSession_ = oo4o::CreateObject(QStringLiteral("OracleInProcServer.XOraSession"));
    const QString connect = core::CurrentUser + "/" + core::CurrentPassword;
    if (!target_) {
      target_ = oraSession_->OpenDatabase(core::CurrentDataSource, connect, 0);
      core::SetModuleOO4O(target_.get(), QStringLiteral("Tarvik"), QStringLiteral("DEBUG Target session"));
    }
    if (!control_) {
      control_ = oraSession_->OpenDatabase(core::CurrentDataSource, connect, 0);
      core::SetModuleOO4O(control_.get(), QStringLiteral("Tarvik"), QStringLiteral("DEBUG Debugging session"));
      const QString audsid =
          core::QueryScalarOO4O(QStringLiteral("SELECT sys_context('USERENV', 'SESSIONID') FROM DUAL"), control_.get());
      bool ok = false;
      controlAudsid_ = audsid.toInt(&ok);
      if (!ok) throw std::runtime_error("Type mismatch");
      if (core::OpenLocalStore(store_)) {
        store_->Execute(DeleteWindowBreakpoints(controlAudsid_));
      } else {
        store_.reset();
        ui::MsgBox(QStringLiteral("Breakpoint 기능에 문제가 발생할 수 있습니다!"));
      }
    }
    if (!targetInitialized_) {
      targetInitialized_ = InitializeDebugTarget();
      if (!targetInitialized_) return false;
    }
    return AttachDebugSession();
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::InitializeDebugTarget() {
  try {
    CallBinds b(target_);
    b.out("p_major", oo4o::ORATYPE_NUMBER);
    b.out("p_minor", oo4o::ORATYPE_NUMBER);
    b.out("p_debug_session_id", oo4o::ORATYPE_VARCHAR2);
    target_->ExecuteSQL(InitializeBlock());
    debugSessionId_ = b["p_debug_session_id"].toString();
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::AttachDebugSession() {
  try {
    CallBinds b(control_);
    b.in("p_debug_session_id", debugSessionId_, oo4o::ORATYPE_VARCHAR2);
    control_->ExecuteSQL(AttachBlock());
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::StartTestBlock() {
  try {
    const QString block = testBlockText();
    const QString lower = block.toLower();
    QStringList added;
    auto dropAdded = [&] {
      for (const QString& n : added)
        if (target_->Parameters().Find(n)) target_->Parameters().Remove(n);
    };
    for (int r = 1; r < fgParameter_->rows(); ++r) {
      const QString name = fgParameter_->textMatrix(r, 1).trimmed();
      const QString type = fgParameter_->textMatrix(r, 2).trimmed().toUpper();
      if (!name.isEmpty() && !type.isEmpty()) {
        if (!lower.contains(":" + name.toLower())) {
          dropAdded();
          core::ShowNoticeBox(QStringLiteral("Parameter 입력을 정확히 해 주세요!"));
          return false;
        }
        const int serverType = serverTypeOf(type);
        if (type == "CURSOR" || type == "CLOB" || type == "BLOB" || type == "BFILE")
          target_->Parameters().Add(name, QVariant(), oo4o::ORAPARM_OUTPUT, serverType);
        else
          target_->Parameters().Add(name, fgParameter_->textMatrix(r, 3), oo4o::ORAPARM_BOTH, serverType);
        added << name;
      } else if (!name.isEmpty() || !type.isEmpty() || !fgParameter_->textMatrix(r, 3).isEmpty()) {
        dropAdded();
        core::ShowNoticeBox(QStringLiteral("Parameter 입력을 정확히 해 주세요!"));
        return false;
      }
    }
    try {
      targetStatement_ = target_->CreateSql(block, oo4o::ORASQL_NONBLK);
    } catch (...) {
      dropAdded();
      throw;
    }
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::SynchronizeDebugTarget() {
  try {
    int rst = 0, terminated = 0;
    {
      CallBinds b(control_);
      b.out("p_rst", oo4o::ORATYPE_SINT);
      for (const QString& n : kInfoBinds)
        b.out(n, isText(n) ? oo4o::ORATYPE_VARCHAR2 : n == "p_reason" ? oo4o::ORATYPE_NUMBER : oo4o::ORATYPE_SINT);
      if (!runWaitingCall(SynchronizeBlock())) return false;
      rst = small(b["p_rst"]);
      terminated = small(b["p_terminated"]);
    }
    if (rst != 0) {
      core::ShowErrorBox(QStringLiteral("Target Session Synchronize Error!"));
      return false;
    }
    if (terminated != 0) {
      endRun(true);
      return true;
    }
    ContinueDebugTarget(1);
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

bool frmPLSQLDebuger::ContinueDebugTarget(int breakSelector) {
  int rst = 0;
  {
    CallBinds b(control_);
    b.in("p_breakflags", breakSelector, oo4o::ORATYPE_NUMBER);
    b.out("p_rst", oo4o::ORATYPE_NUMBER);
    for (const QString& n : kInfoBinds) b.out(n, isText(n) ? oo4o::ORATYPE_VARCHAR2 : oo4o::ORATYPE_NUMBER);
    b.out("p_msg", oo4o::ORATYPE_VARCHAR2);
    if (!runWaitingCall(ContinueBlock())) return false;
    runtime_.Line = small(b["p_line"]);
    runtime_.Terminated = small(b["p_terminated"]);
    runtime_.Breakpoint = small(b["p_breakpoint"]);
    runtime_.Stackdepth = small(b["p_stackdepth"]);
    runtime_.Interpreterdepth = small(b["p_interpreterdepth"]);
    runtime_.Reason = small(b["p_reason"]);
    runtime_.Program.Namespace = small(b["P_NAMEspace"]);
    runtime_.Program.Name = text30(b["P_NAME"]);
    runtime_.Program.Owner = text30(b["P_OWNER"]);
    runtime_.Program.Dblink = text30(b["p_dblink"]);
    rst = small(b["p_rst"]);
  }
  // a failed CONTINUE is no stop: say so instead of showing one
  if (rst != 0) {
    core::ShowNoticeBox(QStringLiteral("DBMS_DEBUG.CONTINUE Error! (%1)").arg(rst));
    UpdateDebugCommands();
    LayoutDebuggerPanes();
    return true;
  }
  const QString name = runtime_.Program.Name.trimmed();
  const QString owner = runtime_.Program.Owner.trimmed();
  const QString dblink = runtime_.Program.Dblink.trimmed();
  if (!name.isEmpty() && (name != currentName_ || owner != currentOwner_ || dblink != currentDblink_)) {
    currentName_ = name;
    currentOwner_ = owner;
    currentDblink_ = dblink;
    ShowUnitSource(name, owner, dblink, runtime_.Program.Namespace);
  }
  if (currentUnitTab_ > 0 && currentLine_ > 0 && currentUnitTab_ <= ScriptGridCount()) {
    ui::FlexGrid* g = scripts_[size_t(currentUnitTab_ - 1)];
    if (currentLine_ - 1 < g->rows()) {
      g->setCellBackColor(currentLine_ - 1, 2, currentLine_ - 1, 2, palette().color(QPalette::Base));
      g->setCellForeColor(currentLine_ - 1, 2, currentLine_ - 1, 2, palette().color(QPalette::WindowText));
    }
  }
  if (!name.isEmpty()) {
    currentLine_ = runtime_.Line;
    currentUnitTab_ = UnitTabExists(name, owner, dblink) ? tabScript_->indexOf(unitKey(owner, name, dblink)) : 0;
    if (currentUnitTab_ > 0) {
      if (tabScript_->selectedIndex() != currentUnitTab_) {
        tabScript_->select(currentUnitTab_);
        tabScript_Click();
      }
      ui::FlexGrid* g = scripts_[size_t(currentUnitTab_ - 1)];
      if (currentLine_ > 0 && currentLine_ - 1 < g->rows()) {
        g->setCellBackColor(currentLine_ - 1, 2, currentLine_ - 1, 2, QColor(255, 255, 0));
        g->setCellForeColor(currentLine_ - 1, 2, currentLine_ - 1, 2, palette().color(QPalette::WindowText));
        g->showCell(currentLine_ - 1, 2);
      }
    }
    ShowBacktrace();
    RefreshWatchValues();
  } else {
    fgBacktrace_->setRows(1);
  }
  if (runtime_.Reason == 25) endRun(false);
  toolbar_->setButtonEnabled(QStringLiteral("start"), runtime_.Terminated == 1);
  if (runtime_.Terminated == 1) {
    tabScript_->select(1);
    tabScript_Click();
  }
  UpdateDebugCommands();
  LayoutDebuggerPanes();
  return true;
}

// SYNCHRONIZE and CONTINUE wait for the target, which may run long before
// its next stop: the call runs without blocking and the window's events
// go on while it waits (a step's answer is awaited a moment first, so
// stepping does not pay for the event loop). False when the window was
// closed meanwhile: the caller then touches nothing of it.
bool frmPLSQLDebuger::runWaitingCall(const QString& block) {
  const std::shared_ptr<oo4o::OraSqlStmt> call = control_->CreateSql(block, oo4o::ORASQL_NONBLK);
  const QPointer<frmPLSQLDebuger> self(this);
  controlCall_ = call;
  waiting_ = true;
  const auto done = [&] {
    if (!self) return false;
    waiting_ = false;
    controlCall_.reset();
    return !unloaded_;
  };
  QElapsedTimer t;
  t.start();
  try {
    while (call->NonBlockingState() == oo4o::ORASQL_STILL_EXECUTING) {
      if (t.elapsed() < 20) {
        QThread::usleep(100);
        continue;
      }
      QApplication::processEvents(QEventLoop::AllEvents, 20);
      if (!self || unloaded_) {
        call->Cancel();
        return done();
      }
      QThread::msleep(1);
    }
  } catch (...) {
    done();
    throw;
  }
  return done();
}

// The target's statement ends once the run has: its OUT values are read.
void frmPLSQLDebuger::waitForTarget() {
  if (!targetStatement_) return;
  waiting_ = true;  // commands wait for the end of the run too
  QElapsedTimer t;
  t.start();
  try {
    for (;;) {
      QApplication::processEvents();
      if (!targetStatement_ || targetStatement_->NonBlockingState() != oo4o::ORASQL_STILL_EXECUTING) break;
      // a statement that outlives its run would hold the window: end it
      if (t.elapsed() > 60000) {
        targetStatement_->Cancel();
        break;
      }
    }
  } catch (const oo4o::OraException& e) {
    // the test block's own failure, shown at the end of its run; a run
    // cancelled by "break" or by the window is no failure
    if (!e.Description().startsWith(QLatin1String("ORA-01013"))) targetError_ = e.Description();
  } catch (const std::exception& e) {
    targetError_ = QString::fromUtf8(e.what());
  }
  if (targetStatement_) {
    QApplication::processEvents();
    if (targetStatement_) targetStatement_->Cancel();
    targetStatement_.reset();
  }
  waiting_ = false;
}

void frmPLSQLDebuger::endRun(bool afterSynchronize) {
  targetError_.clear();
  waitForTarget();
  if (unloaded_) return;  // closed while the target ended
  for (int r = 1; r < fgParameter_->rows(); ++r) {
    const QString name = fgParameter_->textMatrix(r, 1).trimmed();
    const QString type = fgParameter_->textMatrix(r, 2).trimmed().toUpper();
    if (name.isEmpty() || type.isEmpty()) continue;
    oo4o::OraParameter* p = target_->Parameters().Find(name);
    if (!p) continue;
    if (afterSynchronize) {
      fgParameter_->setTextMatrix(r, 3, p->Value().isNull() ? QString() : p->Value().toString());
    } else if (type == "CURSOR") {
      cursorResults_.push_back(p->Dynaset());
      fgParameter_->setTextMatrix(r, 3, QStringLiteral("{Cursor}"));
      fgParameter_->setTextMatrix(r, 4, QString::number(cursorResults_.size()));
      fgParameter_->setCellPicture(r, 3, ValueButtonPicture(), ui::flexAlignRightCenter);
      fgParameter_->setCellData(r, 3, QStringLiteral("Btn"));
    } else if (type == "BLOB" || type == "BFILE") {
      QPixmap picture;
      if (auto blob = p->Blob()) picture.loadFromData(blob->Value());
      else if (type == "BFILE" && !p->Value().isNull()) picture = filePicture(p->Value().toString(), control_);
      lobPictures_.push_back(picture);
      fgParameter_->setTextMatrix(r, 3, "{" + type + "}");
      fgParameter_->setTextMatrix(r, 4, QString::number(lobPictures_.size()));
      fgParameter_->setCellPicture(r, 3, ValueButtonPicture(), ui::flexAlignRightCenter);
      fgParameter_->setCellData(r, 3, QStringLiteral("Btn"));
    } else {
      QString value;
      if (auto clob = p->Clob()) value = clob->Value();
      else if (!p->Value().isNull()) value = p->Value().toString();
      fgParameter_->setTextMatrix(r, 3, value);
      if (value.size() > 30) {
        fgParameter_->setCellPicture(r, 3, ValueButtonPicture(), ui::flexAlignRightCenter);
        fgParameter_->setCellData(r, 3, QStringLiteral("Btn"));
      }
    }
    target_->Parameters().Remove(name);
  }
  QApplication::processEvents();
  if (afterSynchronize) {
    toolbar_->setButtonEnabled(QStringLiteral("start"), true);
    tabScript_->select(1);
    tabScript_Click();
    UpdateDebugCommands();
    LayoutDebuggerPanes();
  }
  if (!targetError_.isEmpty()) core::ShowErrorBox(std::exchange(targetError_, QString()));
}

void frmPLSQLDebuger::DebugValueWindow(int row, int col) {
  if (col != 3) return;
  try {
    const QString type = fgParameter_->textMatrix(row, 2).trimmed().toUpper();
    const QString caption = "DataWindow : " + fgParameter_->textMatrix(row, 1);
    core::frmDataWindow* w = nullptr;
    if (type == "CURSOR") {
      const int n = fgParameter_->textMatrix(row, 4).toInt();
      if (n < 1 || n > int(cursorResults_.size()) || !cursorResults_[size_t(n - 1)]) return;
      auto dyn = cursorResults_[size_t(n - 1)];
      dyn->MoveFirst();
      w = core::DataWindow();
      w->fgData->setVisible(true);
      w->fgData->setRows(1);
      w->fgData->setFixedRows(1);
      w->fgData->setCols(dyn->FieldCount() + 1);
      for (int c = 0; c < dyn->FieldCount(); ++c)
        w->fgData->setTextMatrix(0, c + 1, core::ToProperCase(dyn->Fields(c).Name()));
      for (; !dyn->Eof(); dyn->MoveNext()) {
        const int r = w->fgData->rows();
        w->fgData->setRows(r + 1);
        for (int c = 0; c < dyn->FieldCount(); ++c) {
          const QVariant v = dyn->Fields(c).Value();
          w->fgData->setTextMatrix(r, c + 1, v.isNull() ? QString() : v.toString());
        }
      }
      w->setWindowTitle(caption + " " + fgParameter_->textMatrix(row, 3));
    } else if (type == "BLOB" || type == "BFILE") {
      const int n = fgParameter_->textMatrix(row, 4).toInt();
      if (n < 1 || n > int(lobPictures_.size()) || lobPictures_[size_t(n - 1)].isNull()) return;
      w = core::DataWindow();
      w->picData->setVisible(true);
      w->picData->setPixmap(lobPictures_[size_t(n - 1)]);
      w->picData->raise();
      w->setWindowTitle(caption + " " + fgParameter_->textMatrix(row, 3));
    } else {
      w = core::DataWindow();
      w->txtData->setVisible(true);
      w->txtData->setText(fgParameter_->textMatrix(row, 3));
      w->txtData->raise();
      w->setWindowTitle(caption);
    }
    w->show();
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
  }
}

// ---- unit source and backtrace ---------------------------------------------

ui::FlexGrid* frmPLSQLDebuger::unitGrid(const QString& key) const {
  try {
    const int i = tabScript_->indexOf(key);
    return i >= 1 && i <= ScriptGridCount() ? scripts_[size_t(i - 1)] : nullptr;
  } catch (const std::exception&) {
    return nullptr;
  }
}

bool frmPLSQLDebuger::UnitTabExists(const QString& name, const QString& owner, const QString& dblink) const {
  return unitGrid(unitKey(owner, name, dblink)) != nullptr;
}

ui::FlexGrid* frmPLSQLDebuger::newScriptGrid() {
  auto* grid = new ui::FlexGrid(this);
  grid->setObjectName(QStringLiteral("fgScript(%1)").arg(scripts_.size() + 1));
  grid->cloneSettingsFrom(*scripts_.front());
  grid->setRows(0);
  grid->hide();
  scripts_.push_back(grid);
  wireScriptGrid(grid);
  return grid;
}

void frmPLSQLDebuger::ShowUnitSource(const QString& name, const QString& owner, const QString& dblink, int ns) {
  if (UnitTabExists(name, owner, dblink)) return;
  try {
    if (!core::MainConnection) throw std::runtime_error("Object variable or With block variable not set");
    ado::Command cmd;
    cmd.setActiveConnection(*core::MainConnection);
    cmd.setCommandType(ado::adCmdText);
    cmd.setCommandText(UnitSourceQuery(core::GetLinkSuffix(dblink)));
    cmd.Parameters().Append(cmd.CreateParameter("P_OWNER", ado::adVarChar, ado::adParamInput, 255, owner));
    cmd.Parameters().Append(cmd.CreateParameter("P_NAME", ado::adVarChar, ado::adParamInput, 255, name));
    ado::Recordset rs = cmd.Execute();
    QStringList lines;
    for (; !rs.Eof(); rs.MoveNext()) lines << rs.Fields("TEXT").Value().toString().remove('\n');
    rs.Close();
    const int tab = tabScript_->addTab(unitKey(owner, name, dblink), unitCaption(owner, name, dblink));
    tabScript_->setTabTag(tab, QString::number(ns));
    ui::FlexGrid* grid = newScriptGrid();
    grid->setRows(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) grid->setTextMatrix(r, 2, lines[r]);
    LayoutDebuggerPanes();
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return;
  }
  RestoreBreakpointMarkers(ns, name, owner, dblink);
}

bool frmPLSQLDebuger::ShowBacktrace() {
  try {
    CallBinds b(control_);
    for (const char* n : {"P_NAMEs", "P_OWNERs", "p_dblinks", "p_lines"}) b.out(n, oo4o::ORATYPE_VARCHAR2);
    control_->ExecuteSQL(BacktraceBlock());
    const QStringList names = b["P_NAMEs"].toString().split('\n');
    const QStringList owners = b["P_OWNERs"].toString().split('\n');
    const QStringList dblinks = b["p_dblinks"].toString().split('\n');
    const QStringList lines = b["p_lines"].toString().split('\n');
    const int n = int(names.size()) - 1;
    fgBacktrace_->setRows(1);
    fgBacktrace_->setRows(std::max(1, n));
    for (int i = 1; i < n; ++i) {
      const QString owner = owners.value(i), name = names.value(i), dblink = dblinks.value(i);
      fgBacktrace_->setTextMatrix(i, 0, unitCaption(owner, name, dblink));
      fgBacktrace_->setTextMatrix(i, 1, lines.value(i));
      // a caller the run never stopped in has no source to quote
      QString command;
      const int line = lines.value(i).toInt();
      if (ui::FlexGrid* g = unitGrid(unitKey(owner, name, dblink)); g && line >= 1 && line <= g->rows())
        command = g->textMatrix(line - 1, 2);
      fgBacktrace_->setTextMatrix(i, 2, command);
    }
    return true;
  } catch (const std::exception& e) {
    core::ShowErrorBox(QString::fromUtf8(e.what()));
    return false;
  }
}

}  // namespace tarvik::debugger
