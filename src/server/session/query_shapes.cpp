// Query texts that differ only in their WHERE's literals: the translation
// learnt for their shape, and its learning (query_shapes.h).
#include "server/session/query_shapes.h"

#include <algorithm>

#include "server/security/privileges.h"
#include "server/session/literal_shapes.h"
#include "server/sql/parser.h"

namespace tarvik::server {

namespace dml {

sql::Translation translateQueryText(sql::BinderCatalog& catalog, const sql::Statement& st, std::string_view text,
                                const std::vector<Param>& params, bool plsqlValue) {
  sql::Translator tr(catalog, &params, st.bindCount);
  tr.setSourceText(text);
  if (plsqlValue) tr.setPlsqlValue();
  return tr.translateQuery(*st.select);
}

bool keepsQuery(const sql::Translation& t) {
  return t.sql.find("ORA_NEXTVAL(") == std::string::npos && t.sql.find("\"gtt$") == std::string::npos;
}

}  // namespace dml

namespace {

// Whether two translations of a shape give the same columns: their types
// follow no placed literal, and their names the text before them.
bool sameColumns(const sql::Translation& a, const sql::Translation& b) {
  if (a.columns.size() != b.columns.size() || a.rowidColumn != b.rowidColumn || a.rowidObject != b.rowidObject)
    return false;
  for (size_t k = 0; k < a.columns.size(); ++k) {
    const ColumnDesc &x = a.columns[k], &y = b.columns[k];
    if (x.name != y.name || x.type != y.type || x.typeName != y.typeName || x.size != y.size ||
        x.precision != y.precision || x.scale != y.scale || x.hasScale != y.hasScale || x.nullable != y.nullable)
      return false;
  }
  return true;
}

// The text up to its first placed literal.
std::string_view headOf(std::string_view sql, const dml::LiteralText& text, const std::vector<bool>& asValues) {
  for (size_t k = 0; k < text.literals.size(); ++k)
    if (asValues[k]) return sql.substr(0, text.literals[k].begin);
  return sql;
}

}  // namespace

std::shared_ptr<const sql::Translation> ServerSession::learntQuery(std::string_view sql, dml::ShapeUse& use,
                                                                   std::string& key, dml::LearntQuery& out) {
  dml::LiteralShape& shape = *use.shape;
  // the select list as the learnt text wrote it: its columns' names
  auto headed = [&]() -> dml::QueryShape* {
    dml::QueryShape* q = shape.learnt ? shape.query.get() : nullptr;
    return q && sql.substr(0, q->head.size()) == q->head ? q : nullptr;
  };
  dml::QueryShape* q = headed();
  if (shape.query && shape.query->nonePlaced) return nullptr;
  const uint64_t privileges = security::privilegesGeneration();
  auto fromLearnt = [&](std::shared_ptr<const sql::Translation> kept) -> std::shared_ptr<const sql::Translation> {
    if (!kept || kept->sql != shape.learnt->base() || !readsHold(locks(), kept->reads)) return nullptr;
    std::optional<std::string> select = shape.learnt->select(use.text.literals, &out.shape);
    if (!select) return nullptr;
    out.select = std::move(*select);
    return kept;
  };
  // the translation found last, without its key, while nothing it was found by moved
  if (q && q->kept && q->at.fresh(lookupCache_.generation()) && sameFoundBy(q->foundBy, privileges))
    if (auto found = fromLearnt(q->kept)) return found;
  for (dml::QueryShape* held : {shape.query.get(), shape.asideQuery.get()})
    if (held) held->kept.reset();
  key.reserve(use.text.key.size() + 160);
  key = "\x02";
  key += use.text.key;
  appendPlanContext(key, privileges);
  if (!q && !shape.aside) return nullptr;
  std::shared_ptr<const sql::Translation> kept = lookupCache_.query(key);
  std::shared_ptr<const sql::Translation> found = q ? fromLearnt(kept) : nullptr;
  // the template set aside, when the translation kept is the one learnt with it
  if (!found && kept && shape.takeAside(kept->sql) && (q = headed())) found = fromLearnt(kept);
  if (found) {
    q->kept = found;
    q->at.keep(lookupCache_.generation());
    noteFoundBy(q->foundBy, privileges);
  }
  return found;
}

// As a DML text's shape learns (ServerSession::translateShape, with
// dml::learnShape): the text translated whole is kept as the shape's
// sample; the next text of the shape learns the template beside it, or else
// once beside a text of distinct values. Both translations live in the
// lookups' cache.
void ServerSession::learnQueryShape(std::string_view sql, std::vector<Param>& params, dml::ShapeUse& use,
                                    const std::string& key, const std::shared_ptr<const sql::Statement>& own,
                                    const std::shared_ptr<const sql::Translation>& made) {
  dml::LiteralShape& shape = *use.shape;
  if (key.empty()) return;
  const std::vector<bool> asValues = dml::literalsAsValues(*own, use.text);
  // nothing may take another value: every text of the shape is its own
  if (std::find(asValues.begin(), asValues.end(), true) == asValues.end()) {
    if (!shape.query) shape.query = std::make_shared<dml::QueryShape>();
    shape.query->nonePlaced = true;
    return;
  }
  // a learnt shape whose translation the cache forgot takes this text's
  if (shape.query && shape.rebase(use.text.literals, made->sql)) {
    shape.query->head = headOf(sql, use.text, asValues);
    lookupCache_.keepQuery(key, made);
    return;
  }
  dml::LiteralSample now;
  now.values.reserve(use.text.literals.size());
  for (const dml::TextLiteral& l : use.text.literals) now.values.push_back(l.value);
  now.select = made->sql;
  const std::string sampleKey = key + "\x03";
  // a literal that may not take another value changed since the sample: a
  // template of the two would fit neither the next texts nor learn
  bool fixedMoved = false;
  for (size_t k = 0; shape.sample && k < asValues.size(); ++k)
    fixedMoved = fixedMoved || (!asValues[k] && shape.sample->values[k] != now.values[k]);
  if (fixedMoved) {
    shape.sample = std::move(now);
    lookupCache_.keepQuery(sampleKey, made);
    return;
  }
  std::shared_ptr<const sql::Translation> before = shape.sample ? lookupCache_.query(sampleKey) : nullptr;
  const bool sampleHolds = before && before->sql == shape.sample->select && sameColumns(*before, *made) &&
                           readsHold(locks(), before->reads);
  // the text of distinct values: its translation, when it gives the same columns
  auto translateOther = [&](const std::string& other) -> std::shared_ptr<const sql::Translation> {
    const sql::Statement st = sql::Parser(other).parseStatement();
    auto t = std::make_shared<const sql::Translation>(dml::translateQueryText(binderCatalog(), st, other, params, false));
    if (!dml::keepsQuery(*t) || !sameColumns(*t, *made)) return nullptr;
    return t;
  };
  if (auto learning = dml::learnShape(shape, sql, use.text, now, asValues, sampleHolds, made, translateOther,
                                      [](const sql::Translation& t) { return t.sql; })) {
    shape.takeLearnt(std::move(learning->learnt));
    shape.parsed = own;
    shape.sample.reset();
    auto q = std::make_shared<dml::QueryShape>();
    q->head = headOf(sql, use.text, asValues);
    shape.query = std::move(q);
    lookupCache_.keepQuery(key, std::move(learning->kept));
    return;
  }
  shape.sample = std::move(now);
  lookupCache_.keepQuery(sampleKey, made);
}

}  // namespace tarvik::server
