// CREATE SEQUENCE and ALTER SEQUENCE with Oracle's checks. Limits and
// steps are numbers of up to 28 digits, checked exactly; the numbers a
// sequence hands out (START WITH, LAST_NUMBER) stay within 64 bits.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"

namespace tarvik::server::ddl {

namespace {

// Wide enough for any two 28-digit numbers and their difference.
using Number = __int128;

const std::string kAscendingMax = "999999999999999999999999999";  // NOMAXVALUE ascending
const std::string kDescendingMin = "-99999999999999999999999999";  // NOMINVALUE descending
constexpr int kMaxDigits = 28;
constexpr int64_t kDefaultCache = 20;

Number toNumber(const std::string& text) {
  Number n = 0;
  size_t i = text[0] == '-' ? 1 : 0;
  for (; i < text.size(); ++i) n = n * 10 + (text[i] - '0');
  return text[0] == '-' ? -n : n;
}

std::string toText(Number n) {
  if (n == 0) return "0";
  std::string digits;
  for (Number m = n < 0 ? -n : n; m > 0; m /= 10) digits.insert(digits.begin(), char('0' + int(m % 10)));
  return n < 0 ? "-" + digits : digits;
}

// A whole number written after a sequence option, as exact text: ORA-04001
// for a fraction, ORA-04003 past 28 digits.
std::string optionNumber(DdlParser& p, const char* option) {
  const bool negative = p.p.acceptOp("-");
  if (!negative) p.p.acceptOp("+");
  const auto& t = p.p.peek();
  if (t.kind != sql::TokenKind::Number) p.fail(2017, "integer value required");
  std::string digits = t.text;
  if (const size_t point = digits.find('.'); point != std::string::npos) {
    if (digits.find_first_not_of('0', point + 1) != std::string::npos)
      p.fail(4001, std::string("sequence parameter ") + option + " must be an integer");
    digits.resize(point);
  }
  if (digits.find_first_not_of("0123456789") != std::string::npos)
    p.fail(4001, std::string("sequence parameter ") + option + " must be an integer");
  digits.erase(0, std::min(digits.find_first_not_of('0'), digits.size() - 1));
  if (digits.empty()) digits = "0";
  if (int(digits.size()) > kMaxDigits)
    p.fail(4003, std::string("sequence parameter ") + option + " exceeds maximum size allowed (28 digits)");
  p.p.next();
  return negative && digits != "0" ? "-" + digits : digits;
}

// Sets an option once; a second setting of it is refused.
template <typename T>
void setOnce(DdlParser& p, std::optional<T>& option, T value, int code, const char* message) {
  if (option) p.fail(code, message);
  option = std::move(value);
}

// The options written as a number or in their NO form, and the switches.
struct NumberOption {
  const char* word;
  const char* noWord;
  std::optional<std::string> SequenceOptions::*field;
  int duplicate;
  const char* message;
};
const NumberOption kNumberOptions[] = {
    {"MAXVALUE", "NOMAXVALUE", &SequenceOptions::maxValue, 2278,
     "duplicate or conflicting MAXVALUE/NOMAXVALUE specifications"},
    {"MINVALUE", "NOMINVALUE", &SequenceOptions::minValue, 2279,
     "duplicate or conflicting MINVALUE/NOMINVALUE specifications"},
    {"CACHE", "NOCACHE", &SequenceOptions::cache, 2281, "duplicate or conflicting CACHE/NOCACHE specifications"},
};
struct SwitchOption {
  const char* word;
  const char* noWord;
  std::optional<bool> SequenceOptions::*field;
  int duplicate;
  const char* message;
};
const SwitchOption kSwitchOptions[] = {
    {"CYCLE", "NOCYCLE", &SequenceOptions::cycle, 2280, "duplicate or conflicting CYCLE/NOCYCLE specifications"},
    {"ORDER", "NOORDER", &SequenceOptions::order, 2282, "duplicate or conflicting ORDER/NOORDER specifications"},
};

// One option; false when the next word is none.
bool sequenceOption(DdlParser& p, SequenceOptions& o) {
  if (p.acceptWord("START")) {
    p.expectWord("WITH");
    setOnce(p, o.start, optionNumber(p, "START WITH"), 2285, "duplicate START WITH specifications");
    return true;
  }
  if (p.acceptWord("INCREMENT")) {
    p.expectWord("BY");
    setOnce(p, o.increment, optionNumber(p, "INCREMENT"), 2284, "duplicate INCREMENT BY specifications");
    return true;
  }
  for (const NumberOption& n : kNumberOptions) {
    if (p.acceptWord(n.word)) return setOnce(p, o.*n.field, optionNumber(p, n.word), n.duplicate, n.message), true;
    if (p.acceptWord(n.noWord)) return setOnce(p, o.*n.field, std::string(), n.duplicate, n.message), true;
  }
  for (const SwitchOption& n : kSwitchOptions) {
    if (p.acceptWord(n.word)) return setOnce(p, o.*n.field, true, n.duplicate, n.message), true;
    if (p.acceptWord(n.noWord)) return setOnce(p, o.*n.field, false, n.duplicate, n.message), true;
  }
  return false;
}

// What a sequence is while it is checked: its numbers exact.
struct Settings {
  Number increment = 1, minValue = 1, maxValue = 0, cache = kDefaultCache;
  bool cycle = false, order = false;
};

// The options over the settings a sequence has (or the defaults of a new
// one). An omitted or NO limit takes the default of the sequence's
// direction.
void applyOptions(const SequenceOptions& o, Settings& s) {
  if (o.increment) s.increment = toNumber(*o.increment);
  if (s.increment == 0) throw OraError(4002, "INCREMENT must be a non-zero integer");
  const bool ascending = s.increment > 0;
  if (o.maxValue) s.maxValue = o.maxValue->empty() ? (ascending ? toNumber(kAscendingMax) : -1) : toNumber(*o.maxValue);
  if (o.minValue) s.minValue = o.minValue->empty() ? (ascending ? 1 : toNumber(kDescendingMin)) : toNumber(*o.minValue);
  if (o.cache) {
    s.cache = o.cache->empty() ? 0 : toNumber(*o.cache);
    if (!o.cache->empty() && s.cache < 2) throw OraError(4010, "the number of values to CACHE must be greater than 1");
  }
  if (o.cycle) s.cycle = *o.cycle;
  if (o.order) s.order = *o.order;
}

void checkSettings(const Settings& s) {
  if (s.minValue >= s.maxValue) throw OraError(4004, "MINVALUE must be less than MAXVALUE");
  const Number span = s.maxValue - s.minValue;
  const Number step = s.increment < 0 ? -s.increment : s.increment;
  if (step > span) throw OraError(4005, "INCREMENT must be less than MAXVALUE minus MINVALUE");
  if (s.cycle && s.cache >= span / step + 1) throw OraError(4013, "number to CACHE must be less than one cycle");
}

int64_t toInt64(Number n, const char* option) {
  if (n > INT64_MAX || n < INT64_MIN)
    throw OraError(4003, std::string("sequence parameter ") + option + " exceeds maximum size allowed (28 digits)");
  return static_cast<int64_t>(n);
}

SequenceInfo toInfo(const Settings& s, Number next) {
  SequenceInfo q;
  q.increment = toInt64(s.increment, "INCREMENT");
  q.minValue = toText(s.minValue);
  q.maxValue = toText(s.maxValue);
  q.cycle = s.cycle;
  q.order = s.order;
  q.cache = static_cast<int64_t>(s.cache);
  q.lastNumber = toInt64(next, "START WITH");
  return q;
}

// Altering another user's sequence takes ALTER on it or ALTER ANY SEQUENCE.
void requireAlter(Context& c, const ObjectInfo& obj) {
  c.requireOn(obj.owner, obj.name, "SEQUENCE", "ALTER ANY SEQUENCE", OraError(2289, "sequence does not exist"), "ALTER");
}

}  // namespace

std::unique_ptr<CreateSequence> parseCreateSequence(DdlParser& p) {
  auto s = std::make_unique<CreateSequence>();
  s->sequence = p.name("sequence");
  while (sequenceOption(p, s->options)) {
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateSequence& s) {
  c.requireFor(s.sequence.owner, "CREATE SEQUENCE", "CREATE ANY SEQUENCE");
  const SequenceOptions& o = s.options;
  Settings q;
  applyOptions(o, q);
  const bool ascending = q.increment > 0;
  if (!o.maxValue) q.maxValue = ascending ? toNumber(kAscendingMax) : -1;
  if (!o.minValue) q.minValue = ascending ? 1 : toNumber(kDescendingMin);
  checkSettings(q);
  const Number start = o.start ? toNumber(*o.start) : (ascending ? q.minValue : q.maxValue);
  if (start < q.minValue) throw OraError(4006, "START WITH cannot be less than MINVALUE");
  if (start > q.maxValue) throw OraError(4008, "START WITH cannot be more than MAXVALUE");
  const SequenceInfo info = toInfo(q, start);
  Atomic txn(c.db);
  c.catalog.createSequence(s.sequence.owner, s.sequence.name, info);
  txn.commit();
}

std::unique_ptr<AlterSequence> parseAlterSequence(DdlParser& p) {
  auto s = std::make_unique<AlterSequence>();
  s->sequence = p.name("sequence");
  for (;;) {
    if (p.peekWord("START")) p.fail(2283, "cannot alter starting sequence number");
    if (!sequenceOption(p, s->options)) break;
  }
  p.end();
  const SequenceOptions& o = s->options;
  if (!o.increment && !o.maxValue && !o.minValue && !o.cache && !o.cycle && !o.order)
    p.fail(2286, "no options specified for ALTER SEQUENCE");
  return s;
}

void execute(Context& c, const AlterSequence& s) {
  auto obj = c.catalog.findObject(s.sequence.owner, s.sequence.name);
  if (!obj || obj->type != "SEQUENCE") throw OraError(2289, "sequence does not exist");
  requireAlter(c, *obj);
  // The write lock keeps every NEXTVAL out until the change is done.
  Atomic txn(c.db);
  const SequenceInfo old = *c.catalog.sequence(obj->id);
  Settings q;
  q.increment = old.increment;
  q.minValue = toNumber(old.minValue);
  q.maxValue = toNumber(old.maxValue);
  q.cache = old.cache;
  q.cycle = old.cycle;
  q.order = old.order;
  applyOptions(s.options, q);
  checkSettings(q);
  // Cached numbers not handed out yet are handed out after the change.
  const int64_t next = c.session.nextSequenceNumber(obj->id, old);
  if (s.options.maxValue && q.maxValue < next) throw OraError(4009, "MAXVALUE cannot be made to be less than the current value");
  if (s.options.minValue && q.minValue > next) throw OraError(4007, "MINVALUE cannot be made to exceed the current value");
  const SequenceInfo info = toInfo(q, next);
  exec(c,
       "UPDATE \"SYS.SEQ$\" SET \"INCREMENT$\" = ?1, MINVALUE = ?2, MAXVALUE = ?3, \"CYCLE#\" = ?4, \"ORDER$\" = ?5, "
       "CACHE = ?6, HIGHWATER = ?7 WHERE \"OBJ#\" = ?8",
       {std::to_string(info.increment), info.minValue, info.maxValue, std::to_string(int(info.cycle)),
        std::to_string(int(info.order)), std::to_string(info.cache), std::to_string(info.lastNumber),
        std::to_string(obj->id)});
  c.touch(obj->id);
  c.session.forgetSequenceCache(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
