// The user popup's Drop and the recycle bin's actions.
#include <vector>

#include "core/frmproperty.h"

#include "core/globals.h"
#include "core/messages.h"
#include "core/picklists.h"
#include "core/recordset_helpers.h"
#include "core/runtime_error.h"
#include "core/texthelpers.h"
#include "mainwin/browser_statements.h"
#include "mainwin/frm_oracle.h"
#include "mainwin/object_actions.h"
#include "platform/ado/command.h"
#include "platform/ado/connection.h"
#include "platform/ado/recordset.h"
#include "platform/ui/ui_services.h"

namespace tarvik::mainwin {

namespace {

// The first column of the first row of a bound query, or "" for no row.
QString FirstValue(const QString& sql, const core::TextBinds& binds) {
  ado::Recordset rs = core::RunBoundQuery(sql, binds);
  QString value;
  if (!rs.Eof() && !rs.Fields(0).IsNull()) value = rs.Fields(0).Value().toString();
  rs.Close();
  return value;
}

// The name FLASHBACK and PURGE get for a recycle-bin entry. The server
// takes the newest version of an original name for FLASHBACK and the
// oldest for PURGE, so when the bin holds several of the clicked name the
// entry is named by its own BIN$ name.
QString RecycleBinTarget(Node* node, const QString& database) {
  const QString entry = node->text(0);
  Node* bin = node->parent();
  int alike = 0;
  for (int i = 0; bin && i < bin->childCount(); ++i)
    if (bin->child(i)->text(0) == entry &&
        BrowserTree::Image(bin->child(i)) == BrowserTree::Image(node))
      ++alike;
  if (alike < 2) return RecycleBinEntryName(entry);
  const QString view = BrowserTree::Tag(bin) == kTagRecycleBinDba ? "DBA_RECYCLEBIN" : "USER_RECYCLEBIN";
  const QString binName = FirstValue(
      "SELECT OBJECT_NAME FROM " + view + core::GetLinkSuffix(database) +
          " WHERE PURGE_OBJECT = :P_ID",
      {{"P_ID", LastKeySegment(BrowserTree::Key(node))}});
  if (binName.isEmpty()) return RecycleBinEntryName(entry);
  const int dot = entry.indexOf('.');
  return core::QuoteIdent(entry.left(dot)) + '.' + core::QuoteIdent(binName);
}

}  // namespace

void frmOracle::AddUserPlaceholder(Node* node) {
  const QString link = core::GetLinkSuffix(request_.RequestDatabase);
  const QString owner = request_.RequestOwner;
  const QString found = FirstValue(UserHasObjectsStatement(core::ObjectsViewName, link),
                                   {{"P_OWNER", owner}, {"P_OWNER2", owner}});
  if (found.toDouble() == 1) tvwObject_->AddPlaceholder(node, QStringLiteral("Object Type"));
}

void frmOracle::RefreshLevelIcon(Node* node) {
  if (!node) return;
  ui::HourglassGuard hourglass;
  const QString link = core::GetLinkSuffix(request_.RequestDatabase);
  const QString tag = BrowserTree::Tag(node);
  if (tag == kTagUser) {
    const QString invalid = FirstValue(UserInvalidStatement(core::ObjectsViewName, link),
                                       {{"OWNER", request_.RequestOwner}});
    BrowserTree::SetImage(node, invalid.toDouble() != 0 ? "user_error" : "user");
  } else if (tag == kTagObjectType) {
    const QString invalid = FirstValue(FolderInvalidStatement(core::ObjectsViewName, link),
                                       {{"P_OWNER", request_.RequestOwner}, {"P_TYPE", request_.RequestType}});
    BrowserTree::SetImage(node, invalid.toDouble() != 0 ? "object_type_error" : "object_type");
  }
}

void frmOracle::DropRequestedUser() {
  const QString owner = request_.RequestOwner;
  if (!core::HasSessionPrivilege("DROP USER", true)) return;
  if (owner == core::CurrentUser) {
    core::MsgBox(QStringLiteral("자기자신을 삭제할 수 없습니다!          "),
                 core::BoxIcon::Exclamation, core::AppTitle);
    return;
  }
  if (owner == QLatin1String("SYSTEM") || owner == QLatin1String("SYS")) {
    core::MsgBox(QStringLiteral("SYS, SYSTEM User는 삭제할 수 없습니다!          "),
                 core::BoxIcon::Exclamation, core::AppTitle);
    return;
  }
  if (core::MsgBox(owner + QStringLiteral(" DB User를 삭제하겠습니까?\r\n\r\n관련 Object들도 "
                                          "삭제됩니다!                    "),
                   core::BoxIcon::Question, core::AppTitle,
                   core::BoxButtons::YesNo) != core::BoxAnswer::Yes)
    return;
  core::ConnectionOrMain().Execute("DROP USER " + core::QuoteIdent(owner) + " CASCADE");
  if (Node* node = tvwObject_->Find(KeyClass::UserLevel, request_.RequestDatabase + '\\' + owner))
    tvwObject_->Remove(node);
}

void frmOracle::PurgeRecycleBin(Node* node) {
  if (core::MsgBox(QStringLiteral("휴지통을 비우시겠습니까?"), core::BoxIcon::Exclamation,
                   QStringLiteral("확인작업"),
                   core::BoxButtons::YesNo) != core::BoxAnswer::Yes)
    return;
  core::ConnectionOrMain().Execute(BrowserTree::Tag(node) == kTagRecycleBinDba ? "PURGE DBA_RECYCLEBIN"
                                                             : "PURGE RECYCLEBIN");
  RemoveChildNodes(node);
  LoadRecycleBin(node);
}

void frmOracle::RecycleBinEntryAction(Node* node, const QString& choice) {
  const QString entry = node->text(0);
  if (choice == QLatin1String("Information")) {
    core::frmProperty* sheet = core::frmProperty::Instance(this);
    sheet->show();
    sheet->gsubSelectProperty(RecycleBinInformationQuery(entry, core::CurrentUser,
                                                         core::GetLinkSuffix(request_.RequestDatabase)));
  } else if (choice == QLatin1String("Restore")) {
    if (core::MsgBox(entry + QStringLiteral("을(를)  북구하시겠습니까?"), core::BoxIcon::Question,
                     QStringLiteral("확인작업"),
                     core::BoxButtons::YesNo) != core::BoxAnswer::Yes)
      return;
    core::ConnectionOrMain().Execute("FLASHBACK TABLE " + RecycleBinTarget(node, request_.RequestDatabase) + " TO BEFORE DROP ");
    tvwObject_->Remove(node);
  } else if (choice == QLatin1String("Purge")) {
    if (core::MsgBox(entry + QStringLiteral("을(를) 완전히 제거하시겠습니까?"),
                     core::BoxIcon::Question, QStringLiteral("확인작업"),
                     core::BoxButtons::YesNo) != core::BoxAnswer::Yes)
      return;
    const bool index = BrowserTree::Image(node) == QLatin1String("index");
    core::ConnectionOrMain().Execute((index ? "PURGE INDEX " : "PURGE TABLE ") + RecycleBinTarget(node, request_.RequestDatabase));
    tvwObject_->Remove(node);
  }
}

}  // namespace tarvik::mainwin
