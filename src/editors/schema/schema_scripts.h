#pragma once
// The schema editors' statements, built from plain state: the sequence's
// CREATE and ALTER, the synonym's one statement and its preview, the view's
// and the materialized view's create and comment roads. A builder returns
// the text or the notice that refuses it; a typed name that is no
// identifier throws saying what is wrong with it.

#include <QString>
#include <QStringList>

#include "editors/framework/script_state.h"

namespace tarvik::editors {

// ---- the sequence ----

// `object` is the owner-prefixed name as the statements write it.
struct SequenceScriptState {
  QString object;
  ScriptField lastNumber, increment, minValue, maxValue, cache, cycle, order;
};
// CREATE SEQUENCE under its header comment, a clause per filled field and
// ticked box; lines end with a blank and CR LF, no closing ";".
QString CreateSequenceScript(const SequenceScriptState& state);
// ALTER SEQUENCE of the fields that left their loaded values (an emptied
// limit or cache gives its NO clause, an emptied increment none); empty
// when nothing differs.
QString AlterSequenceScript(const SequenceScriptState& state);

// ---- the synonym ----

struct SynonymScriptState {
  bool isPublic = false;
  ScriptField owner, name;
  QString link;  // the target's database link as typed
  ScriptField targetOwner, targetName;
};
// What apply runs: CREATE OR REPLACE [PUBLIC] SYNONYM ... FOR the target.
QString ReplaceSynonymScript(const SynonymScriptState& state);
// What the preview shows: CREATE [PUBLIC] SYNONYM, a private synonym's
// owner always written (the logged-on user's when the box is empty).
QString PreviewSynonymScript(const SynonymScriptState& state);

// ---- the view and the materialized view ----

// The column grid holds the names in column 1 and the comments in column
// 5; the privilege grid is the editor's fgPriv. Each cell comes with its
// loaded value.
struct ViewScriptState {
  ScriptField owner, name;
  QString query;
  ScriptField comment;
  QString commentKeyword = QStringLiteral("TABLE");  // the word after COMMENT ON
  bool isNew = false;
  ScriptGrid columns, privileges;
  // The query's own column names; not probed when the query could not be
  // described.
  bool probed = false;
  QStringList queryColumns;
};

// The checks before a create: a name, a column grid with rows, no name
// twice. Empty when they pass, else the notice.
QString ViewCreateRefusal(const ViewScriptState& state);
// True when a column's name left its loaded value.
bool ViewColumnsRenamed(const ViewScriptState& state);
// CREATE OR REPLACE VIEW, with the column list when the grid's names are
// not the query's own (or the query was not probed); refused by the checks.
BuiltScript CreateViewScript(const ViewScriptState& state);
// The comment road: the changed comments and the privilege difference;
// empty when nothing changed.
BuiltScript AlterViewScript(const ViewScriptState& state);
// Every comment that is not empty and a GRANT per privilege row.
BuiltScript ViewCommentGrantScript(const ViewScriptState& state);
// What follows CREATE OR REPLACE VIEW: every comment, then a new view's
// GRANTs or an existing one's privilege difference (the replace keeps its
// grants, so a deleted one is revoked).
BuiltScript ViewCreateRoadScript(const ViewScriptState& state);

// The clauses a materialized view is created with: a new one's, or those
// ALL_MVIEWS reports of an existing one.
struct MViewClauses {
  QString buildMode = QStringLiteral("IMMEDIATE");
  QString refreshMethod = QStringLiteral("COMPLETE");
  QString refreshMode = QStringLiteral("DEMAND");
};
struct MViewScriptState : ViewScriptState {
  MViewClauses clauses;
};

// CREATE MATERIALIZED VIEW with its BUILD and REFRESH clauses. Besides the
// view's checks, an existing one (dropped and created again) is refused
// unless its query was probed and gave one column per grid row.
BuiltScript CreateMViewScript(const MViewScriptState& state);
// The statements of the create road: an existing one is dropped first.
QStringList MViewCreateRoad(const MViewScriptState& state, const QString& createStatement);
// What follows the create: a new one's as the view's; one created again has
// neither comments nor grants, so every comment and a GRANT for each row
// the grid still shows (its deleted rows go without a word).
BuiltScript MViewCreateRoadScript(const MViewScriptState& state);

}  // namespace tarvik::editors
