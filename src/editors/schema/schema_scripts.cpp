#include "editors/schema/schema_scripts.h"

#include "core/globals.h"
#include "core/texthelpers.h"
#include "core/typed_text.h"
#include "editors/framework/object_grants.h"

namespace tarvik::editors {

namespace {

const QString kSequenceIndent = QStringLiteral("       ");
const QString kCheckColumns = QStringLiteral("View Select문 검증후 View Column을 확인하세요!");

// One clause line of a sequence: keyword, value and a blank.
QString SequenceClause(const QString& keyword, const QString& value = QString()) {
  return kSequenceIndent + keyword + value + QStringLiteral(" ") + kCrLf;
}

// `before` ahead of an answer's text, its notices kept.
BuiltScript Then(const BuiltScript& built, const QString& before) {
  return {before + built.text, QString(), built.notices};
}

// ---- the column grid ----

// A grid's name as a script names it: a loaded name quoted where it must
// be, a typed one as typed.
QString ColumnName(const ViewScriptState& s, int row) {
  const QString name = s.columns.text(row, 1);
  const bool loaded = s.columns.loadedText(row, 1) == name && !name.isEmpty();
  return loaded ? core::QuoteIdent(name) : core::TypedIdent(name);
}

// The column list "(A, B) " of the grid's names.
QString ColumnList(const ViewScriptState& s) {
  QStringList names;
  for (int r = 1; r < s.columns.rows(); ++r) names << ColumnName(s, r);
  return QStringLiteral("(") + names.join(QStringLiteral(", ")) + QStringLiteral(") ");
}

// True when the grid's names are not the query's (upper-case) own, also
// when the query could not be described.
bool NamesDiffer(const ViewScriptState& s) {
  if (!s.probed) return true;
  for (int i = 0; i < s.queryColumns.size(); ++i)
    if (i + 1 >= s.columns.rows() || s.columns.text(i + 1, 1) != s.queryColumns[i].toUpper()) return true;
  return false;
}

// The COMMENT statements: all that are not empty, or only the changed.
QString CommentScript(const ViewScriptState& s, bool changedOnly) {
  const QString object = WrittenObject(s.owner, s.name);
  const auto wanted = [changedOnly](const QString& text, const QString& loaded) {
    return changedOnly ? text != loaded : !text.isEmpty();
  };
  QString script;
  if (wanted(s.comment.text, s.comment.tag))
    script += QStringLiteral("COMMENT ON ") + s.commentKeyword + QChar(' ') + object + QStringLiteral(" IS '") +
              core::EscapeLiteral(s.comment.text) + QStringLiteral("';") + kCrLf;
  for (int r = 1; r < s.columns.rows(); ++r) {
    const QString text = s.columns.text(r, 5);
    if (wanted(text, s.columns.loadedText(r, 5)))
      script += QStringLiteral("COMMENT ON COLUMN ") + object + QChar('.') + ColumnName(s, r) +
                QStringLiteral(" IS '") + core::EscapeLiteral(text) + QStringLiteral("';") + kCrLf;
  }
  return script;
}

// The comments after the privilege difference, which may refuse.
BuiltScript CommentsAndPrivilegeDifference(const ViewScriptState& s, bool changedOnly) {
  const BuiltScript privileges = GrantRevokeScript(s.privileges, WrittenObject(s.owner, s.name), QString());
  if (privileges.refused()) return privileges;
  return Then(privileges, CommentScript(s, changedOnly));
}

}  // namespace

// ---- the sequence ----

QString CreateSequenceScript(const SequenceScriptState& s) {
  QString text =
      QStringLiteral("/* Create Sequence Script */        CREATE SEQUENCE ") + s.object + QStringLiteral(" ") + kCrLf;
  const std::pair<const char*, const ScriptField*> clauses[] = {{"START WITH ", &s.lastNumber},
                                                                {"INCREMENT BY ", &s.increment},
                                                                {"MAXVALUE ", &s.maxValue},
                                                                {"MINVALUE ", &s.minValue},
                                                                {"CACHE ", &s.cache}};
  for (const auto& [keyword, field] : clauses)
    if (field->filled()) text += SequenceClause(QString::fromLatin1(keyword), field->text);
  if (s.cycle.ticked()) text += SequenceClause(QStringLiteral("CYCLE"));
  if (s.order.ticked()) text += SequenceClause(QStringLiteral("ORDER"));
  return text;
}

QString AlterSequenceScript(const SequenceScriptState& s) {
  // An emptied increment has no clause.
  if (!s.increment.set() && !s.maxValue.changed() && !s.minValue.changed() && !s.cache.changed() &&
      !s.cycle.changed() && !s.order.changed())
    return QString();
  QString text = QStringLiteral("/* Alter Sequence Script */") + kCrLf + QStringLiteral("ALTER SEQUENCE ") + s.object +
                 QStringLiteral(" ") + kCrLf;
  if (s.increment.set()) text += SequenceClause(QStringLiteral("INCREMENT BY "), s.increment.text);
  const std::pair<const char*, const ScriptField*> limits[] = {
      {"MAXVALUE", &s.maxValue}, {"MINVALUE", &s.minValue}, {"CACHE", &s.cache}};
  for (const auto& [keyword, field] : limits) {
    if (!field->changed()) continue;
    const QString word = QString::fromLatin1(keyword);
    text += field->filled() ? SequenceClause(word + QStringLiteral(" "), field->text)
                            : SequenceClause(QStringLiteral("NO") + word);
  }
  if (s.cycle.changed()) text += SequenceClause(s.cycle.ticked() ? QStringLiteral("CYCLE") : QStringLiteral("NOCYCLE"));
  if (s.order.changed()) text += SequenceClause(s.order.ticked() ? QStringLiteral("ORDER") : QStringLiteral("NOORDER"));
  return text;
}

// ---- the synonym ----

namespace {

// " FOR " and the target: owner prefix, name and link suffix.
QString SynonymTarget(const SynonymScriptState& s) {
  return QStringLiteral(" FOR ") + WrittenObject(s.targetOwner, s.targetName) + core::GetLinkSuffix(s.link);
}

}  // namespace

QString ReplaceSynonymScript(const SynonymScriptState& s) {
  const QString synonym = s.isPublic ? QStringLiteral("CREATE OR REPLACE PUBLIC SYNONYM ") + WrittenName(s.name)
                                     : QStringLiteral("CREATE OR REPLACE SYNONYM ") + WrittenObject(s.owner, s.name);
  return synonym + SynonymTarget(s);
}

QString PreviewSynonymScript(const SynonymScriptState& s) {
  if (s.isPublic) return QStringLiteral("CREATE PUBLIC SYNONYM ") + WrittenName(s.name) + SynonymTarget(s);
  const QString owner = s.owner.filled() ? WrittenName(s.owner) : core::CurrentUser;
  return QStringLiteral("CREATE SYNONYM ") + owner + QChar('.') + WrittenName(s.name) + SynonymTarget(s);
}

// ---- the view ----

QString ViewCreateRefusal(const ViewScriptState& s) {
  if (!s.name.filled()) return QStringLiteral("View Name 을 입력하세요!");
  if (s.columns.rows() <= 1) return kCheckColumns;
  for (int r = 1; r < s.columns.rows(); ++r)
    for (int other = r + 1; other < s.columns.rows(); ++other)
      if (s.columns.text(r, 1) == s.columns.text(other, 1))
        return QStringLiteral("View Column 명이 중복됩니다!") + kCrLf + QStringLiteral("View Column을 확인하세요!");
  return QString();
}

bool ViewColumnsRenamed(const ViewScriptState& s) {
  for (int r = 1; r < s.columns.rows(); ++r)
    if (s.columns.cell(r, 1).changed()) return true;
  return false;
}

BuiltScript CreateViewScript(const ViewScriptState& s) {
  return Checked(ViewCreateRefusal(s), [&] {
    QString text = QStringLiteral("CREATE OR REPLACE VIEW ") + WrittenObject(s.owner, s.name) + QChar(' ') + kCrLf;
    if (NamesDiffer(s)) text += ColumnList(s);
    return text + QStringLiteral("AS ") + kCrLf + s.query;
  });
}

BuiltScript AlterViewScript(const ViewScriptState& s) { return CommentsAndPrivilegeDifference(s, true); }

BuiltScript ViewCommentGrantScript(const ViewScriptState& s) {
  const BuiltScript grants = GrantScript(s.privileges, WrittenObject(s.owner, s.name), QString());
  return Then(grants, CommentScript(s, false));
}

BuiltScript ViewCreateRoadScript(const ViewScriptState& s) {
  return s.isNew ? ViewCommentGrantScript(s) : CommentsAndPrivilegeDifference(s, false);
}

// ---- the materialized view ----

BuiltScript CreateMViewScript(const MViewScriptState& s) {
  if (const QString refusal = ViewCreateRefusal(s); !refusal.isEmpty()) return Refused(refusal);
  // An existing one is dropped before it is created again: only a query
  // that runs, with a name for each of its columns, may go that way.
  if (!s.isNew && (!s.probed || s.queryColumns.size() != s.columns.rows() - 1)) return Refused(kCheckColumns);
  QString text = QStringLiteral("CREATE MATERIALIZED VIEW ") + WrittenObject(s.owner, s.name) + QChar(' ') + kCrLf;
  if (NamesDiffer(s)) text += ColumnList(s) + kCrLf;
  const MViewClauses& c = s.clauses;
  text += QStringLiteral("BUILD ") + c.buildMode + QChar(' ') + kCrLf;
  text += (c.refreshMethod == QLatin1String("NEVER")
               ? QStringLiteral("NEVER REFRESH")
               : QStringLiteral("REFRESH ") + c.refreshMethod + QStringLiteral(" ON ") + c.refreshMode) +
          QChar(' ') + kCrLf;
  return {text + QStringLiteral("AS ") + kCrLf + s.query, QString()};
}

QStringList MViewCreateRoad(const MViewScriptState& s, const QString& createStatement) {
  if (s.isNew) return {createStatement};
  return {QStringLiteral("DROP MATERIALIZED VIEW ") + WrittenObject(s.owner, s.name), createStatement};
}

BuiltScript MViewCreateRoadScript(const MViewScriptState& s) {
  if (s.isNew) return ViewCommentGrantScript(s);
  ScriptGrid shown;
  for (int r = 1; r < s.privileges.rows(); ++r)
    if (!s.privileges.row(r).deleted) shown.Append(s.privileges.row(r));
  const BuiltScript grants = GrantScript(shown, WrittenObject(s.owner, s.name), QString());
  return Then(grants, CommentScript(s, false));
}

}  // namespace tarvik::editors
