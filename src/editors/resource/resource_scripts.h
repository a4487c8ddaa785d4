#pragma once
// The PL/SQL blocks of the consumer group and resource plan editors, from
// plain states: one pending-area block each (clear, create, the calls,
// submit), its lines joined by CR LF with none after "end;". Values go
// between apostrophes with every apostrophe doubled; numbers stand bare and
// are checked to be numbers first, so nothing a user types runs as PL/SQL.

#include <QString>
#include <QStringList>

#include <vector>

#include "editors/framework/script_state.h"

namespace tarvik::editors {

// A row of the switch-privilege grid, each cell with its loaded value (the
// twin's; empty for an added row), the grant option as "1" or "0".
struct SwitchGrantRow {
  ScriptField grantee;
  ScriptField privilege;
  ScriptField grantable;
  bool hidden = false;  // a loaded row the user removed
};

struct ConsumerGroupState {
  QString name;
  ScriptField comment;
  ScriptField cpuMethod;
  std::vector<SwitchGrantRow> rows;
};

BuiltScript BuildCreateConsumerGroupBlock(const ConsumerGroupState& s);
BuiltScript BuildAlterConsumerGroupBlock(const ConsumerGroupState& s);

// The directive grid's columns (the release 10 layout).
enum DirectiveCol {
  kDirGroup = 1,
  kDirType = 2,
  kDirCpu1 = 3,  // to kDirCpu1 + 7
  kDirActiveSessionPool = 11,
  kDirQueueing = 12,
  kDirParallelLimit = 13,
  kDirSwitchGroup = 14,
  kDirSwitchTime = 15,
  kDirSwitchEstimate = 16,
  kDirMaxEstExecTime = 17,
  kDirUndoPool = 18,
  kDirMaxIdleTime = 19,
  kDirMaxIdleBlockerTime = 20,
  kDirSwitchTimeInCall = 21,
  kDirComment = 22,
  kDirStatus = 23,
  kDirMandatory = 24,
  kDirColumns = 25,
};


struct ResourcePlanState {
  QString name;
  ScriptField comment;
  ScriptField cpuMethod;
  ScriptField activeSession;
  ScriptField parallelLimit;
  ScriptField queueing;
  // The directive grid's rows: cells 0-24 with their loaded values, which
  // count only in a row the load brought (`loaded`).
  std::vector<ScriptRow> rows;
};

BuiltScript BuildCreatePlanBlock(const ResourcePlanState& s);
// The update of a loaded plan: update_plan when a plan field changed;
// create_plan_directive for added rows, delete_plan_directive for removed
// ones, update_plan_directive for changed ones only (a value the user
// cleared is passed as its reset: 0 for a CPU share, -1 for the others,
// FALSE for the switch estimate; a cleared switch group re-creates the
// directive).
BuiltScript BuildAlterPlanBlock(const ResourcePlanState& s);

// A text between apostrophes, each apostrophe doubled.
QString PlsqlText(const QString& text);

}  // namespace tarvik::editors
