// The consumer group and resource plan blocks from plain states: the exact
// lines, the rows each grid state gives, and the checks that keep typed
// values from running as PL/SQL.
#include <gtest/gtest.h>

#include "editors/framework/qstring_printer.h"
#include "editors/resource/resource_scripts.h"

using namespace tarvik::editors;

namespace {

const QString kOpen = QStringLiteral(
    "begin\r\n"
    "    sys.dbms_resource_manager.clear_pending_area();\r\n"
    "    sys.dbms_resource_manager.create_pending_area();\r\n");
const QString kClose = QStringLiteral(
    "    sys.dbms_resource_manager.submit_pending_area();\r\n"
    "end;");

QString GroupHead() { return QStringLiteral("/* Create Consumer Group Script */\r\n") + kOpen; }
QString PlanHead() { return QStringLiteral("/* Create Resource Plan Script */\r\n") + kOpen; }

QString Flag(bool ticked) { return ticked ? "1" : "0"; }

SwitchGrantRow Loaded(const char* grantee, bool grantable) {
  return {{grantee, grantee}, {"EXECUTE", "EXECUTE"}, {Flag(grantable), Flag(grantable)}};
}

SwitchGrantRow Added(const char* grantee, const char* privilege, bool grantable) {
  return {{grantee, ""}, {privilege, ""}, {Flag(grantable), "0"}};
}

using Cells = std::vector<std::pair<int, QString>>;

QStringList CellList(const Cells& cells) {
  QStringList list;
  for (int c = 0; c < kDirColumns; ++c) list << QString();
  list[0] = " ";
  for (const auto& [col, text] : cells) list[col] = text;
  return list;
}

// A directive row by its cells (column, text), with its twin's cells when
// it was loaded.
ScriptRow Directive(const Cells& now, const Cells& loaded = {}, bool hidden = false) {
  ScriptRow r{" ", hidden, !loaded.empty(), {}};
  const QStringList texts = CellList(now), tags = loaded.empty() ? QStringList() : CellList(loaded);
  for (int c = 0; c < texts.size(); ++c) r.cells.append({texts[c], tags.value(c)});
  return r;
}

}  // namespace

TEST(ConsumerGroupBlocks, CreateWritesTheGroupThenEachRowsGrantAndInitialGroup) {
  ConsumerGroupState s;
  s.name = "NIGHT";
  s.comment = {"Night's jobs\r\nsecond line", ""};
  s.cpuMethod = {"ROUND-ROBIN", ""};
  EXPECT_EQ(BuildCreateConsumerGroupBlock(s).text,
            GroupHead() +
                "    sys.dbms_resource_manager.create_consumer_group\r\n"
                "           (consumer_group => 'NIGHT',\r\n"
                "            comment        => 'Night''s jobs\r\nsecond line',\r\n"
                "            cpu_mth        => 'ROUND-ROBIN');\r\n" +
                kClose);
  s.comment = {"c", ""};
  s.rows = {Added("SCOTT", "Execute", false), Added("HR", "Execute", true)};
  EXPECT_EQ(BuildCreateConsumerGroupBlock(s).text,
            GroupHead() +
                "    sys.dbms_resource_manager.create_consumer_group\r\n"
                "           (consumer_group => 'NIGHT',\r\n"
                "            comment        => 'c',\r\n"
                "            cpu_mth        => 'ROUND-ROBIN');\r\n"
                "    sys.dbms_resource_manager_privs.grant_switch_consumer_group\r\n"
                "           (grantee_name   => 'SCOTT',\r\n"
                "            consumer_group => 'NIGHT',\r\n"
                "            grant_option   => FALSE);\r\n"
                "    sys.dbms_resource_manager.set_initial_consumer_group\r\n"
                "           (user           => 'SCOTT',\r\n"
                "            consumer_group => 'NIGHT');\r\n"
                "    sys.dbms_resource_manager_privs.grant_switch_consumer_group\r\n"
                "           (grantee_name   => 'HR',\r\n"
                "            consumer_group => 'NIGHT',\r\n"
                "            grant_option   => TRUE);\r\n"
                "    sys.dbms_resource_manager.set_initial_consumer_group\r\n"
                "           (user           => 'HR',\r\n"
                "            consumer_group => 'NIGHT');\r\n" +
                kClose);
  s.name.clear();
  const BuiltScript none = BuildCreateConsumerGroupBlock(s);
  EXPECT_TRUE(none.refused());
  EXPECT_EQ(none.refusal, "Consumer Group Name 을 입력하세요!");
}

TEST(ConsumerGroupBlocks, UpdateCarriesOnlyWhatChanged) {
  const QString revokeScott =
      "    sys.dbms_resource_manager_privs.revoke_switch_consumer_group\r\n"
      "           (revokee_name   => 'SCOTT',\r\n"
      "            consumer_group => 'G');\r\n";
  const QString grantScott =
      "    sys.dbms_resource_manager_privs.grant_switch_consumer_group\r\n"
      "           (grantee_name   => 'SCOTT',\r\n"
      "            consumer_group => 'G',\r\n"
      "            grant_option   => TRUE);\r\n";
  SwitchGrantRow deleted = Loaded("SCOTT", false);
  deleted.hidden = true;
  SwitchGrantRow toggled = Loaded("SCOTT", false);
  toggled.grantable.text = "1";
  struct Case {
    const char* what;
    QString comment;
    std::vector<SwitchGrantRow> rows;
    QString body;
  };
  const Case cases[] = {
      {"comment only", "new", {Loaded("HR", false)},
       "    sys.dbms_resource_manager.update_consumer_group\r\n"
       "           (consumer_group => 'G',\r\n"
       "            new_comment    => 'new',\r\n"
       "            new_cpu_mth    => 'ROUND-ROBIN');\r\n"},
      {"a deleted row", "old", {deleted}, revokeScott},
      {"grantable changed", "old", {toggled}, revokeScott + grantScott},
      {"an added row; an empty one", "old", {Added("SCOTT", "Execute", true), Added("", "", false)}, grantScott},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConsumerGroupState s{"G", {c.comment, "old"}, {"ROUND-ROBIN", "ROUND-ROBIN"}, c.rows};
    const BuiltScript b = BuildAlterConsumerGroupBlock(s);
    EXPECT_FALSE(b.refused());
    EXPECT_EQ(b.text, GroupHead() + c.body + kClose);
  }
  ConsumerGroupState half{"G", {"old", "old"}, {"", ""}, {Added("SCOTT", "", false)}};
  const BuiltScript refused = BuildAlterConsumerGroupBlock(half);
  EXPECT_TRUE(refused.refused());
  EXPECT_EQ(refused.refusal, "Object 권한설정에 문제가 있습니다. 확인하세요!");
}

TEST(ResourcePlanBlocks, CreateBlockLinesAndDirectiveArguments) {
  ResourcePlanState s;
  s.name = "P";
  const QString plan =
      "    sys.dbms_resource_manager.create_plan\r\n"
      "           (plan                      => 'P',\r\n"
      "            comment                   => '',\r\n"
      "            cpu_mth                   => '',\r\n"
      "            active_sess_pool_mth      => '',\r\n"
      "            parallel_degree_limit_mth => '',\r\n"
      "            queueing_mth              => '');\r\n";
  EXPECT_EQ(BuildCreatePlanBlock(s).text, PlanHead() + plan + kClose);
  s.rows = {Directive({{kDirGroup, "G1"}, {kDirCpu1, "60"}, {kDirCpu1 + 1, "0"}}), Directive({{kDirGroup, "G2"}, {kDirActiveSessionPool, "2"}, {kDirSwitchGroup, "LOW_GROUP"}, {kDirSwitchTime, "30"}, {kDirSwitchEstimate, "TRUE"}, {kDirComment, "it's"}})};
  EXPECT_EQ(BuildCreatePlanBlock(s).text,
            PlanHead() + plan +
                "    sys.dbms_resource_manager.create_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'G1',\r\n"
                "            comment                   => '',\r\n"
                "            cpu_p1                    => 60);\r\n"
                "    sys.dbms_resource_manager.create_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'G2',\r\n"
                "            comment                   => 'it''s',\r\n"
                "            active_sess_pool_p1       => 2,\r\n"
                "            switch_group              => 'LOW_GROUP',\r\n"
                "            switch_time               => 30,\r\n"
                "            switch_estimate           => TRUE);\r\n" +
                kClose);
}

TEST(ResourcePlanBlocks, UpdateCreatesDeletesAndUpdatesRowByRow) {
  ResourcePlanState s;
  s.name = "P";
  s.queueing = {"FIFO_TIMEOUT", ""};
  s.rows = {
      Directive({{kDirGroup, "KEEP"}, {kDirCpu1, "10"}}, {{kDirGroup, "KEEP"}, {kDirCpu1, "10"}}),
      Directive({{kDirGroup, "GONE"}, {kDirCpu1, "20"}}, {{kDirGroup, "GONE"}, {kDirCpu1, "20"}}, true),
      // CPU1 emptied, CPU2 set, the pool cleared, the comment changed
      Directive({{kDirGroup, "CHG"}, {kDirCpu1 + 1, "5"}, {kDirComment, "c2"}},
                {{kDirGroup, "CHG"}, {kDirCpu1, "30"}, {kDirActiveSessionPool, "4"}, {kDirComment, "c1"}}),
      // a cleared switch group: the directive is made again
      Directive({{kDirGroup, "SW"}, {kDirCpu1, "5"}}, {{kDirGroup, "SW"}, {kDirCpu1, "5"}, {kDirSwitchGroup, "LOW_GROUP"}}),
      Directive({{kDirGroup, "NEW"}, {kDirCpu1, "15"}}),
      Directive({}),
  };
  EXPECT_EQ(BuildAlterPlanBlock(s).text,
            PlanHead() +
                "    sys.dbms_resource_manager.update_plan\r\n"
                "           (plan                          => 'P',\r\n"
                "            new_comment                   => '',\r\n"
                "            new_cpu_mth                   => '',\r\n"
                "            new_active_sess_pool_mth      => '',\r\n"
                "            new_parallel_degree_limit_mth => '',\r\n"
                "            new_queueing_mth              => 'FIFO_TIMEOUT');\r\n"
                "    sys.dbms_resource_manager.delete_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'GONE');\r\n"
                "    sys.dbms_resource_manager.update_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'CHG',\r\n"
                "            new_comment                   => 'c2',\r\n"
                "            new_cpu_p1                    => 0,\r\n"
                "            new_cpu_p2                    => 5,\r\n"
                "            new_active_sess_pool_p1       => -1);\r\n"
                "    sys.dbms_resource_manager.delete_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'SW');\r\n"
                "    sys.dbms_resource_manager.create_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'SW',\r\n"
                "            comment                   => '',\r\n"
                "            cpu_p1                    => 5);\r\n"
                "    sys.dbms_resource_manager.create_plan_directive\r\n"
                "           (plan                      => 'P',\r\n"
                "            group_or_subplan          => 'NEW',\r\n"
                "            comment                   => '',\r\n"
                "            cpu_p1                    => 15);\r\n" +
                kClose);
  // nothing changed: the pending-area frame alone
  s.queueing = {"FIFO_TIMEOUT", "FIFO_TIMEOUT"};
  s.rows = {Directive({{kDirGroup, "KEEP"}, {kDirCpu1, "10"}}, {{kDirGroup, "KEEP"}, {kDirCpu1, "10"}})};
  EXPECT_EQ(BuildAlterPlanBlock(s).text, PlanHead() + kClose);
}

// A value that would stand bare in the block must be a number (or TRUE or
// FALSE): anything else is refused before a block exists.
TEST(ResourcePlanBlocks, TypedValuesNeverRunAsCode) {
  const std::pair<std::pair<int, const char*>, const char*> cases[] = {
      {{kDirCpu1, "x"}, "CPU1 은 숫자로 입력하세요!"},
      {{kDirCpu1 + 2, "1); sys.dbms_resource_manager.delete_plan(plan => 'X'"}, "CPU3 은 숫자로 입력하세요!"},
      {{kDirActiveSessionPool, "1e3"}, "Active Session Pool 은 숫자로 입력하세요!"},
      {{kDirSwitchTimeInCall, "--"}, "Switch Time in Call 은 숫자로 입력하세요!"},
      {{kDirSwitchEstimate, "maybe"}, "Switch Estimate 는 TRUE 또는 FALSE 로 입력하세요!"},
  };
  for (const auto& [cell, notice] : cases) {
    SCOPED_TRACE(cell.second);
    ResourcePlanState s;
    s.name = "P";
    s.rows = {Directive({{kDirGroup, "G"}, {cell.first, QString::fromUtf8(cell.second)}})};
    for (const BuiltScript& b : {BuildCreatePlanBlock(s), BuildAlterPlanBlock(s)}) {
      EXPECT_TRUE(b.refused());
      EXPECT_EQ(b.refusal, QString::fromUtf8(notice));
      EXPECT_EQ(b.text, "");
    }
  }
  // a negative share is a number: the server refuses it with its own error
  ResourcePlanState s;
  s.name = "P";
  s.rows = {Directive({{kDirGroup, "G"}, {kDirCpu1, "-5"}})};
  EXPECT_TRUE(BuildCreatePlanBlock(s).text.contains("cpu_p1                    => -5);"));
}
