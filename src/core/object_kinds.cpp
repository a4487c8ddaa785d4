#include "core/object_kinds.h"

#include <algorithm>

#include "core/texthelpers.h"

namespace tarvik::core {

namespace {

constexpr const char* kTableBrowser = "New|View|Edit|Rename|Drop|-|Query Data";
constexpr const char* kTableList = "New|View|Edit|Rename|Drop|-|Data";
constexpr const char* kViewBrowser = "New|View|Edit|Rename|Drop|-|Query Data|-|Recompile";
constexpr const char* kViewList = "New|View|Edit|Rename|Drop|-|Data|-|Recompile";
constexpr const char* kCompiled = "New|View|Edit|Rename|Drop|-|Recompile";
constexpr const char* kDebuggable = "New|View|Edit|Rename|Drop|-|Recompile|Debugging";
constexpr const char* kNoRename = "New|View|Edit|Drop";

using BL = BrowserList;
using BC = BrowserChildren;
using NM = NewMenu;

// clang-format off
const std::vector<ObjectKind> kKinds = {
  {.type = "TABLE", .editor = "frmTable", .icon = "table", .list = BL::Table, .children = BC::Columns,
   .browserPopup = kTableBrowser, .listPopup = kTableList,
   .newMenu = NM::UserObjects, .newIndex = 11, .newCaption = "Table", .newPopupOrder = 1},
  {.type = "VIEW", .editor = "frmView", .icon = "view", .list = BL::View, .children = BC::Columns,
   .browserPopup = kViewBrowser, .listPopup = kViewList,
   .newMenu = NM::UserObjects, .newIndex = 15, .newCaption = "View", .newPopupOrder = 2},
  {.type = "MATERIALIZED VIEW", .editor = "frmMView", .icon = "materialized_view", .list = BL::View,
   .children = BC::Columns, .metadataType = "MATERIALIZED_VIEW",
   .newMenu = NM::UserObjects, .newIndex = 16, .newCaption = "Materialized View", .newPopupOrder = 11},
  {.type = "INDEX", .editor = "frmIndex", .icon = "index", .list = BL::Index, .children = BC::IndexColumns,
   .newMenu = NM::UserObjects, .newIndex = 12, .newCaption = "Index", .newPopupOrder = 3},
  {.type = "CLUSTER", .editor = "frmCluster", .icon = "cluster",
   .newMenu = NM::UserObjects, .newIndex = 17, .newCaption = "Cluster"},
  {.type = "SEQUENCE", .editor = "frmSequence", .icon = "sequence",
   .newMenu = NM::UserObjects, .newIndex = 18, .newCaption = "Sequence", .newPopupOrder = 9},
  {.type = "SYNONYM", .editor = "frmSynonym", .icon = "synonym", .listPopup = "New|View|Rename|Drop",
   .publicDropPrivilege = "DROP PUBLIC SYNONYM",
   .newMenu = NM::UserObjects, .newIndex = 19, .newCaption = "Synonym", .newPopupOrder = 10},
  {.type = "PROCEDURE", .editor = "frmProcedure", .icon = "procedure",
   .browserPopup = kDebuggable, .listPopup = kCompiled, .dropPrivilege = "DROP ANY PROCEDURE",
   .newMenu = NM::UserObjects, .newIndex = 20, .newCaption = "Procedure", .newPopupOrder = 4},
  {.type = "FUNCTION", .editor = "frmProcedure", .icon = "function",
   .browserPopup = kDebuggable, .listPopup = kCompiled, .dropPrivilege = "DROP ANY PROCEDURE",
   .newMenu = NM::UserObjects, .newIndex = 21, .newCaption = "Function", .newPopupOrder = 5},
  {.type = "PACKAGE", .editor = "frmProcedure", .icon = "package", .list = BL::Package,
   .children = BC::Subprograms, .browserPopup = kCompiled, .listPopup = kCompiled,
   .dropPrivilege = "DROP ANY PROCEDURE",
   .newMenu = NM::UserObjects, .newIndex = 22, .newCaption = "Package", .newPopupOrder = 6},
  {.type = "PACKAGE BODY", .editor = "frmProcedure", .icon = "package_body",
   .browserPopup = kCompiled, .listPopup = kCompiled, .dropPrivilege = "DROP ANY PROCEDURE",
   .metadataType = "PACKAGE_BODY",
   .newMenu = NM::UserObjects, .newIndex = 23, .newCaption = "Package body", .newPopupOrder = 7},
  {.type = "TYPE", .editor = "frmProcedure", .icon = "type",
   .browserPopup = kCompiled, .listPopup = kCompiled, .dropPrivilege = "DROP ANY TYPE",
   .newMenu = NM::UserObjects, .newIndex = 24, .newCaption = "Type", .newPopupOrder = 22},
  {.type = "TYPE BODY", .editor = "frmProcedure", .icon = "type_body",
   .browserPopup = kCompiled, .listPopup = kCompiled, .dropPrivilege = "DROP ANY TYPE", .metadataType = "TYPE_BODY",
   .newMenu = NM::UserObjects, .newIndex = 25, .newCaption = "Type body", .newPopupOrder = 23},
  {.type = "TRIGGER", .editor = "frmProcedure", .icon = "trigger",
   .newMenu = NM::UserObjects, .newIndex = 14, .newCaption = "Trigger", .newPopupOrder = 8},
  {.type = "JAVA SOURCE", .icon = "java_source", .browserPopup = kCompiled, .listPopup = kCompiled,
   .dropPrivilege = "DROP ANY PROCEDURE"},
  {.type = "JAVA CLASS", .icon = "java_class", .dropPrivilege = "DROP ANY PROCEDURE"},
  {.type = "JAVA RESOURCE", .icon = "java_resource", .dropPrivilege = "DROP ANY PROCEDURE"},
  {.type = "JOB QUEUE", .editor = "frmJobQueue", .icon = "job_queue", .list = BL::Job,
   .nodeKey = NodeKey::JobNumber, .dropPrivilege = "", .drop = DropBy::JobNumber,
   .newMenu = NM::UserObjects, .newIndex = 26, .newCaption = "Job Queue", .newPopupOrder = 12},
  {.type = "JOB", .editor = "frmSchedulerJob", .icon = "job", .dropPrivilege = "", .drop = DropBy::Scheduler,
   .dropCall = "drop_job",
   .newMenu = NM::UserObjects, .newIndex = 27, .newCaption = "Job", .newPopupOrder = 13},
  {.type = "JOB CLASS", .editor = "frmSchedulerJobClass", .icon = "job_class", .dropPrivilege = "",
   .drop = DropBy::SchedulerNoOwner, .dropCall = "drop_job_class",
   .newMenu = NM::UserObjects, .newIndex = 28, .newCaption = "Job Class", .newPopupOrder = 14},
  {.type = "PROGRAM", .editor = "frmSchedulerProgram", .icon = "program", .dropPrivilege = "",
   .drop = DropBy::Scheduler, .dropCall = "drop_program",
   .newMenu = NM::UserObjects, .newIndex = 29, .newCaption = "Program", .newPopupOrder = 15},
  {.type = "SCHEDULE", .editor = "frmSchedulerSchedule", .icon = "schedule", .dropPrivilege = "",
   .drop = DropBy::Scheduler, .dropCall = "drop_schedule",
   .newMenu = NM::UserObjects, .newIndex = 30, .newCaption = "Schedule", .newPopupOrder = 16},
  {.type = "WINDOW", .editor = "frmSchedulerWindow", .icon = "window", .dropPrivilege = "",
   .drop = DropBy::SchedulerNoOwner, .dropCall = "drop_window",
   .newMenu = NM::UserObjects, .newIndex = 31, .newCaption = "Window", .newPopupOrder = 17},
  {.type = "WINDOW GROUP", .editor = "frmSchedulerWindowGroup", .icon = "window_group", .dropPrivilege = "",
   .drop = DropBy::SchedulerNoOwner, .dropCall = "drop_window_group",
   .newMenu = NM::UserObjects, .newIndex = 32, .newCaption = "Window Group", .newPopupOrder = 18},
  {.type = "RULE", .icon = "rule", .newMenu = NM::UserObjects, .newIndex = 33, .newCaption = "Rule"},
  {.type = "RULE SET", .icon = "rule_set", .newMenu = NM::UserObjects, .newIndex = 34, .newCaption = "Rule Set"},
  {.type = "CONSUMER GROUP", .editor = "frmConsumerGroup", .icon = "consumer_group", .dropPrivilege = "",
   .drop = DropBy::PendingArea, .dropCall = "delete_consumer_group", .dropArgument = "consumer_group",
   .newMenu = NM::UserObjects, .newIndex = 35, .newCaption = "Consumer Group"},
  {.type = "RESOURCE PLAN", .editor = "frmResourcePlan", .icon = "resource_plan", .dropPrivilege = "",
   .drop = DropBy::PendingArea, .dropCall = "delete_plan", .dropArgument = "plan",
   .newMenu = NM::UserObjects, .newIndex = 36, .newCaption = "Resource Plan"},
  {.type = "INDEXTYPE", .icon = "indextype", .newMenu = NM::UserObjects, .newIndex = 37, .newCaption = "Indextype"},
  {.type = "OPERATOR", .icon = "operator",
   .newMenu = NM::UserObjects, .newIndex = 38, .newCaption = "Operator", .newPopupOrder = 20},
  {.type = "DIRECTORY", .editor = "frmDirectory", .icon = "directory", .drop = DropBy::NoSchema,
   .metadataNoOwner = true,
   .newMenu = NM::UserObjects, .newIndex = 39, .newCaption = "Directory", .newPopupOrder = 21},
  {.type = "DIMENSION", .icon = "dimension", .newMenu = NM::UserObjects, .newIndex = 40, .newCaption = "Dimension"},
  {.type = "CONTEXT", .editor = "frmContext", .icon = "context", .drop = DropBy::NoSchema, .metadataNoOwner = true,
   .newMenu = NM::UserObjects, .newIndex = 41, .newCaption = "Context"},
  {.type = "LIBRARY", .editor = "frmLibrary", .icon = "library",
   .newMenu = NM::UserObjects, .newIndex = 42, .newCaption = "Library"},
  {.type = "QUEUE", .editor = "frmQueue", .icon = "queue", .dropPrivilege = "", .drop = DropBy::Queue,
   .newMenu = NM::UserObjects, .newIndex = 43, .newCaption = "Queue"},
  {.type = "QUEUE TABLE", .icon = "queue_table",
   .newMenu = NM::UserObjects, .newIndex = 44, .newCaption = "Queue Table"},
  {.type = "DATABASE LINK", .editor = "frmDBLink", .icon = "database_link", .nodeKey = NodeKey::OwnerAndName,
   .dropPrivilege = "", .publicDropPrivilege = "DROP PUBLIC DATABASE LINK", .metadataType = "DB_LINK",
   .newMenu = NM::UserObjects, .newIndex = 45, .newCaption = "Database Link", .newPopupOrder = 19},
  {.type = "USER", .editor = "frmUser", .icon = "user", .listPopup = kNoRename, .metadataNoOwner = true,
   .newMenu = NM::SystemObjects, .newIndex = 1, .newCaption = "User"},
  {.type = "TABLESPACE", .editor = "frmTablespace", .icon = "tablespace", .dropPrivilege = "DROP TABLESPACE",
   .metadataNoOwner = true,
   .newMenu = NM::SystemObjects, .newIndex = 2, .newCaption = "Tablespace", .newPopupOrder = 1},
  {.type = "ROLE", .editor = "frmRole", .icon = "role", .browserPopup = kNoRename, .dropPrivilege = "DROP ANY ROLE",
   .metadataNoOwner = true,
   .newMenu = NM::SystemObjects, .newIndex = 3, .newCaption = "Role", .newPopupOrder = 2},
  {.type = "PROFILE", .editor = "frmProfile", .icon = "profile", .browserPopup = kNoRename,
   .dropPrivilege = "DROP PROFILE", .metadataNoOwner = true,
   .newMenu = NM::SystemObjects, .newIndex = 4, .newCaption = "Profile", .newPopupOrder = 3},
};
// clang-format on

}  // namespace

const std::vector<ObjectKind>& ObjectKinds() { return kKinds; }

const ObjectKind* FindObjectKind(const QString& type) {
  for (const ObjectKind& kind : kKinds)
    if (type == QLatin1String(kind.type)) return &kind;
  return nullptr;
}

const ObjectKind* FindNewMenuKind(NewMenu menu, int index) {
  for (const ObjectKind& kind : kKinds)
    if (kind.newMenu == menu && kind.newIndex == index) return &kind;
  return nullptr;
}

QString ObjectEditorClass(const QString& type) {
  const ObjectKind* kind = FindObjectKind(type);
  return kind ? QString::fromLatin1(kind->editor) : QString();
}

QString ObjectIconKey(const QString& type) {
  if (const ObjectKind* kind = FindObjectKind(type)) return QString::fromLatin1(kind->icon);
  return type.toLower().replace(' ', '_');
}

QStringList NewPopupItems(NewMenu menu) {
  std::vector<const ObjectKind*> offered;
  for (const ObjectKind& kind : kKinds)
    if (kind.newMenu == menu && kind.newPopupOrder > 0) offered.push_back(&kind);
  std::sort(offered.begin(), offered.end(),
            [](const ObjectKind* a, const ObjectKind* b) { return a->newPopupOrder < b->newPopupOrder; });
  QStringList items;
  for (const ObjectKind* kind : offered) items << "New " + ToProperCase(QString::fromLatin1(kind->type));
  return items;
}

}  // namespace tarvik::core
