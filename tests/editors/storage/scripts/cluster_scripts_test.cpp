// The cluster's CREATE from plain state, without a window: key columns
// lined up, and the refusals.

#include <gtest/gtest.h>

#include "editors/framework/qstring_printer.h"
#include "editors/storage/storage_scripts.h"

namespace tarvik::editors {
namespace {

// A new indexed cluster C1 of the logged-on user with the keys "NAME|type".
ClusterScriptState NewCluster(const QStringList& keys) {
  // The brace lists fill a field's text first. The tests below overwrite that same `text` member
  // to break one thing at a time.
  ClusterScriptState s;
  s.name = {"C1", ""};
  s.indexed = {"1", "0"};
  for (ScriptField* box : {&s.singleTable, &s.parallel, &s.rowDependencies, &s.cache}) *box = {"0", "0"};
  // The name is what stands before the first bar and the type is everything after it, so "|number"
  // makes a key without a name and "LONGER_KEY|" one without a type.
  for (const QString& key : keys) s.keys.append({{key.section('|', 0, 0), QString()}, key.section('|', 1)});
  return s;
}

TEST(ClusterScripts, CreateLinesTheKeysUpAndSkipsKeysWithoutAName) {
  BuiltScript built = CreateClusterScript(NewCluster({"ID|number", "NAME_KEY|varchar2(10)"}));
  EXPECT_FALSE(built.refused());
  // ID is padded to the eight characters of NAME_KEY, plus one space before the type.
  EXPECT_EQ(built.text, "CREATE CLUSTER C1\r\n   (\r\n    ID       number,\r\n    NAME_KEY varchar2(10)\r\n   )\r\n"
                        "    INDEX ");
  // The nameless key leaves no line. LONGER_KEY has no type and does not widen the column: it is
  // cut to the five characters of KEY_A.
  built = CreateClusterScript(NewCluster({"|number", "KEY_A|date", "LONGER_KEY|"}));
  EXPECT_EQ(built.text, "CREATE CLUSTER C1\r\n   (\r\n    KEY_A date,\r\n    LONGE \r\n   )\r\n    INDEX ");
}

TEST(ClusterScripts, CreateRefusals) {
  ClusterScriptState noName = NewCluster({"ID|number"});
  noName.name.text = "  ";
  // Each key has one half missing, so two incomplete keys do not add up to a usable one.
  ClusterScriptState noKey = NewCluster({"ID|", "|number"});
  ClusterScriptState hash = NewCluster({"ID|number"});
  hash.indexed.text = "0";
  const std::pair<ClusterScriptState, const char*> cases[] = {
      {noName, "Cluster Name을 입력하세요!"},
      {noKey, "Cluster Column을 정확히 입력하세요!"},
      {hash, "HashKeys를 정확히 입력하세요!"},
  };
  for (const auto& [state, refusal] : cases) {
    const BuiltScript built = CreateClusterScript(state);
    EXPECT_EQ(built.refusal, QString::fromUtf8(refusal));
    EXPECT_EQ(built.text, "");
  }
}

}  // namespace
}  // namespace tarvik::editors
