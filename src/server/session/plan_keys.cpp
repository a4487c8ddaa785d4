// The keys kept translations and plans are found by: the statement's text,
// its binds' kinds and the context a translation follows.

#include <charconv>
#include <string>

#include "server/security/privileges.h"
#include "server/session/server_session.h"

namespace tarvik::server {

namespace {

void appendNumber(std::string& key, auto n) {
  char digits[24];
  key.append(digits, std::to_chars(digits, digits + sizeof digits, n).ptr);
}

}  // namespace

// Besides the catalog (whose changes all commit, and the lookups' cache
// forgets everything at a commit), a translation follows the text, who runs
// it in which schema, the session's formats, the kinds of the bind values
// (the binder types a bind by its value), the privileges and which tables
// have pending rows (reads go through their overlays).
bool ServerSession::keepsPlan(const sql::Statement& st, const std::vector<Param>& params) {
  if (!keptUsable(Kept::Plans)) return false;
  return st.kind == sql::StatementKind::Insert && !st.values.empty() && !st.select && !params.empty();
}

ServerSession::PlanKeyParam ServerSession::shapeOf(const Param& p) {
  return {p.value.kind(), p.type, p.direction, p.value.kind() == Value::Kind::Timestamp ? p.value.raw() : std::string()};
}

bool ServerSession::planKeyAsLast(std::string_view sql, const std::vector<Param>& params) const {
  const PlanKeyMade& last = lastPlanKey_;
  if (last.key.empty() || last.sql != sql || last.params.size() != params.size()) return false;
  // compared in place: asked at every run of a loop's statement
  for (size_t i = 0; i < params.size(); ++i) {
    const Param& p = params[i];
    const PlanKeyParam& was = last.params[i];
    if (p.value.kind() != was.kind || p.type != was.type || p.direction != was.direction) return false;
    if (p.value.kind() == Value::Kind::Timestamp && p.value.raw() != was.stamp) return false;
  }
  return sameFoundBy(last.foundBy, security::privilegesGeneration());
}

bool ServerSession::sameFoundBy(const PlanFoundBy& by, uint64_t privileges) const {
  if (by.privileges != privileges || by.overlays.size() != overlays_.size()) return false;
  const auto context = planContext();
  for (size_t i = 0; i < context.size(); ++i)
    if (by.context[i] != *context[i]) return false;
  size_t i = 0;
  for (const auto& [id, o] : overlays_)
    if (by.overlays[i++] != id) return false;
  return true;
}

void ServerSession::noteFoundBy(PlanFoundBy& by, uint64_t privileges) const {
  const auto context = planContext();
  for (size_t i = 0; i < context.size(); ++i) by.context[i] = *context[i];
  by.privileges = privileges;
  by.overlays.clear();
  for (const auto& [id, o] : overlays_) by.overlays.push_back(id);
}

std::string ServerSession::planKey(std::string_view sql, const std::vector<Param>& params) const {
  // asked at every run of a loop's INSERT: the last key again when made of the same
  PlanKeyMade& last = lastPlanKey_;
  if (planKeyAsLast(sql, params)) return last.key;
  const uint64_t privileges = security::privilegesGeneration();
  std::string key;
  key.reserve(sql.size() + 160 + 8 * params.size() + 8 * overlays_.size());
  key += sql;
  key += '\0';
  for (const Param& p : params) {
    appendNumber(key, static_cast<int>(p.value.kind()));
    key += '.';
    appendNumber(key, static_cast<int>(p.type));
    key += '.';
    appendNumber(key, static_cast<int>(p.direction));
    key += ',';
    // a timestamp's type follows its text (with a zone or not)
    if (p.value.kind() == Value::Kind::Timestamp) {
      key += p.value.raw();
      key += ',';
    }
  }
  appendPlanContext(key, privileges);
  last.key.clear();  // nothing kept while half made
  last.plan.reset();
  last.sql = sql;
  last.params.clear();
  for (const Param& p : params) last.params.push_back(shapeOf(p));
  noteFoundBy(last.foundBy, privileges);
  last.key = key;
  return key;
}

void ServerSession::appendPlanContext(std::string& key) const {
  appendPlanContext(key, security::privilegesGeneration());
}

std::array<const std::string*, 8> ServerSession::planContext() const {
  return {&ctx_.user,          &ctx_.invoker,         &ctx_.currentSchema, &ctx_.nlsDateFormat, &ctx_.nlsTimestampFormat,
          &ctx_.nlsTimestampTzFormat, &ctx_.nlsLanguage, &ctx_.nlsTerritory};
}

void ServerSession::appendPlanContext(std::string& key, uint64_t privileges) const {
  const auto parts = planContext();
  // made for every statement of a shape: spelt into one resize
  size_t at = key.size(), size = at + 1;
  for (const std::string* part : parts) size += 1 + part->size();
  key.resize(size);
  for (const std::string* part : parts) {
    key[at++] = '\0';
    part->copy(key.data() + at, part->size());
    at += part->size();
  }
  key[at] = '\0';
  appendNumber(key, privileges);
  for (const auto& [id, o] : overlays_) {
    key += ',';
    appendNumber(key, id);
  }
}

}  // namespace tarvik::server
