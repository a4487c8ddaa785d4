#pragma once
// A worksheet's INSERT ... VALUES and UPDATE/DELETE ... WHERE key = value
// texts that differ only in literal values share one parse and one
// translation. The places of the literals in the translated row query are
// learnt from two texts of one shape translated whole: every difference
// between the two queries must be one literal's value, written as the
// generator writes it (a quoted text, or a number); later texts of the shape
// put their own values in those places. Only literals that stand as a whole
// value assigned to a column or compared with a column are placed (with
// DATE '...' and TO_DATE of a text): there a literal's type follows its
// class alone (a text, a text that reads as a number, a date literal's
// text, an integer or a decimal by its sign and places), so no translation
// step depends on the value itself.

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "server/session/row_query_shape.h"
#include "server/session/server_session.h"
#include "server/sql/ast.h"

namespace tarvik::server::dml {

// A literal of the text that the shape's key names by its class only.
struct TextLiteral {
  std::string value;  // the text's value, or the number as written (a sign with it)
  bool number = false;
  size_t begin = 0;  // where it starts in the text
  size_t end = 0;    // where the text goes on after it
  bool readsAsNumber = false;  // a quoted text's class
  // a number's class besides its sign: its places once the zeros that end
  // them are gone (0: an integer)
  uint8_t places = 0;
  // a quoted text of ten characters that follows DATE: a date literal
  bool date = false;
};

// A DML text as its shape: the key (the tokens, the classed literals as
// their class) and those literals in the order of the text.
struct LiteralText {
  std::string key;
  std::vector<TextLiteral> literals;
};
// None for a text that is no INSERT INTO, UPDATE, DELETE or SELECT, has
// binds, or has no literal a class can stand for.
std::optional<LiteralText> literalText(std::string_view sql);
// The same into `out`, whose buffers serve again; false (and `out` left
// part way) where literalText gives none.
bool readLiteralText(std::string_view sql, LiteralText& out);

// Per literal of the text: whether it stands as a whole value in a VALUES
// row, a SET col = value, or a comparison with a column in the WHERE
// (under AND and OR only; a query's: of one query block without WITH or
// FOR UPDATE). `st` is the text's own parse.
std::vector<bool> literalsAsValues(const sql::Statement& st, const LiteralText& text);

// One text translated whole: its literals' values and its row query.
struct LiteralSample {
  std::vector<std::string> values;
  std::string select;
};

// The row query of a shape with the places of its literals.
class LiteralTemplate {
 public:
  // From two texts of one shape (`literals`: the later text's); none when
  // a difference between their queries is no single literal's value.
  static std::optional<LiteralTemplate> learn(const LiteralSample& first, const LiteralSample& second,
                                              const std::vector<TextLiteral>& literals,
                                              const std::vector<bool>& asValues);
  // Whether a text's literals that have no place hold the values learnt.
  bool fits(const std::vector<TextLiteral>& literals) const;
  // The row query with these literals' values; none when the text does not
  // fit. With `shape`: also the query's parameterizeLiterals(), made from the
  // learnt query's where each written value is a literal of the kind it
  // replaces (reset otherwise).
  std::optional<std::string> select(const std::vector<TextLiteral>& literals,
                                    std::optional<ParameterizedQuery>* shape = nullptr) const;
  // The query it was learnt from (that of the plan kept with it).
  const std::string& base() const { return base_; }
  // Moves whenever base() does; no two bases of any template share one.
  uint64_t baseStamp() const { return baseStamp_; }
  // Whether it writes `query` for these literals; then `query` becomes its
  // base: a plan translated whole from a text of the shape serves as the
  // learnt one when the cache forgot that.
  bool rebase(const std::vector<TextLiteral>& literals, const std::string& query);
  // Whether any literal has a place (else it fits one text alone).
  bool varies() const { return !places_.empty(); }

 private:
  struct Place {
    size_t literal = 0;
    bool asNumber = false;  // a text converted to a number, or a number literal
    bool digits = false;    // a signed or decimal number's digits alone (numberDigits)
  };
  std::vector<std::string> pieces_;  // the query around the places: one more than places_
  std::vector<Place> places_;
  std::vector<size_t> parameters_;  // per place: its parameter in shape_
  ParameterizedQuery shape_;        // the learnt query's
  std::vector<std::optional<std::string>> fixed_;  // per literal: the value it must have
  std::string base_;
  uint64_t baseStamp_ = 0;
};

// What the session learnt of a shape's texts: the template with the parse
// of a text of it (a parse follows from the tokens alone, and these differ
// only in values), and the last text translated whole while none is learnt.
// The plan last found kept for a shape's learnt template, with what its key
// was made of besides the text (the session's plan context, the privileges'
// generation, the tables with pending rows) and the lookups' cache's
// generation then: while the cache is usable at that generation and the
// session's are the same, the cache holds the same plan there.
struct KeptShapePlan {
  std::shared_ptr<const sql::DmlPlan> plan;
  PlanMark at;
  ServerSession::PlanFoundBy foundBy;
  uint64_t base = 0;  // the template's baseStamp() the plan's query was found equal to
};

struct QueryShape;  // query_shapes.h

struct LiteralShape {
  std::shared_ptr<const sql::Statement> parsed;
  std::optional<LiteralTemplate> learnt;
  // a template with places set aside while one learnt from a text run
  // again (where the plan of the first was not the one kept) serves that
  // text: whichever a text's plan or whole translation is becomes learnt
  std::optional<LiteralTemplate> aside;
  std::optional<LiteralSample> sample;
  std::optional<KeptShapePlan> kept;
  bool dropped = false;  // no longer the session's shape of its key
  bool triedDistinct = false;  // learnt from a text of distinct values once (distinctValuesText)
  std::shared_ptr<QueryShape> query;  // a query's learnt translation
  std::shared_ptr<QueryShape> asideQuery;  // the one of the template set aside
  // its parse, once its values, SET and WHERE were found to hold no
  // subquery (no link can stand there): the texts of the shape, run in
  // turn with others, are not walked for links again
  std::shared_ptr<const sql::Statement> noSubqueries;

  // Takes a template learnt anew: one that fits a single text sets a
  // learnt one with places aside instead of replacing it (with its query).
  void takeLearnt(LiteralTemplate t);
  // Whether the learnt template, or else the one set aside (then learnt
  // again), writes `query` for these literals (LiteralTemplate::rebase).
  bool rebase(const std::vector<TextLiteral>& literals, const std::string& query);
  // Whether the template set aside was learnt with `query` (its base):
  // then it is the learnt one again.
  bool takeAside(const std::string& query);

 private:
  void swapAside();
};

// `sql` with each placed literal (`asValues`) given a value of its class
// that no other literal of the text holds: two texts whose placed
// literals hold equal values (a key and an amount of one number) cannot
// tell their places apart, a text of distinct values can. None when the
// literals do not match the text.
std::optional<std::string> distinctValuesText(std::string_view sql, const LiteralText& text,
                                              const std::vector<bool>& asValues);

// What a text of a shape, translated whole (`now`: its values and query;
// `made`: its translation), teaches the shape. Beside the shape's sample,
// when `sampleHolds` (the translation kept for the sample is still the
// sample's), the template of the two; when the two teach nothing, once,
// beside a text of distinct values (its places told apart), which
// `translate` turns into a translation (null when it differs from `made`
// in what a template cannot carry) and `queryOf` into its query. Gives the
// template and the translation to keep with it (`made`, or the distinct
// text's); none when nothing was learnt.
template <class T>
struct Learning {
  LiteralTemplate learnt;
  std::shared_ptr<const T> kept;
};

template <class T, class Translate, class QueryOf>
std::optional<Learning<T>> learnShape(LiteralShape& shape, std::string_view sql, const LiteralText& text,
                                      const LiteralSample& now, const std::vector<bool>& asValues, bool sampleHolds,
                                      const std::shared_ptr<const T>& made, Translate translate, QueryOf queryOf) {
  if (!shape.sample || !sampleHolds) return std::nullopt;
  if (auto learnt = LiteralTemplate::learn(*shape.sample, now, text.literals, asValues))
    return Learning<T>{std::move(*learnt), made};
  if (shape.triedDistinct) return std::nullopt;
  shape.triedDistinct = true;
  const auto other = distinctValuesText(sql, text, asValues);
  const auto otherText = other ? literalText(*other) : std::nullopt;
  if (!otherText || otherText->key != text.key) return std::nullopt;
  std::shared_ptr<const T> distinct;
  try {
    distinct = translate(*other);
  } catch (const OraError& e) {
    // a cancel or a lost session ends the statement; any other refusal teaches nothing
    if (e.code() == 1013 || e.code() == 28 || e.code() == 1012) throw;
  }
  if (!distinct) return std::nullopt;
  LiteralSample second;
  for (const TextLiteral& l : otherText->literals) second.values.push_back(l.value);
  second.select = queryOf(*distinct);
  auto learnt = LiteralTemplate::learn(now, second, otherText->literals, asValues);
  if (!learnt) return std::nullopt;
  return Learning<T>{std::move(*learnt), std::move(distinct)};
}

// Whether `sql` reads as `lastSql` with other values in the places of its
// literals (`text`, lastSql's): then `text` becomes sql's, its key the same.
// False when it does not (`text` is then left part way).
bool literalTextAgain(std::string_view sql, std::string_view lastSql, LiteralText& text);

// A session's shapes, by key.
class LiteralShapes : public SessionExtension {
 public:
  static LiteralShapes& of(ServerSession& s);
  std::shared_ptr<LiteralShape> shape(const std::string& key);
  // The shape of a text of the session with its literals into `text`;
  // null (and no text) for a text that has none. A text read as the one
  // given back last is not scanned whole.
  static std::shared_ptr<LiteralShape> read(ServerSession& s, std::string_view sql, std::optional<LiteralText>& text);
  // The text read last and its shape, given back when its statement is
  // done with them.
  static void giveBack(ServerSession& s, std::string_view sql, LiteralText&& text,
                       std::shared_ptr<LiteralShape> shape);

 private:
  // a worksheet's texts of many shapes (columns in changing orders, values
  // of changing kinds) keep theirs
  static constexpr size_t kMost = 1024;
  // hashed: the keys of one statement kind share long beginnings, which
  // an ordered map compares again at each level
  std::unordered_map<std::string, std::shared_ptr<LiteralShape>> byKey_;
  struct Last {
    std::string sql;
    LiteralText text;
    std::shared_ptr<LiteralShape> shape;
    bool valid = false;
  } last_;
};

// A running statement's text, its shape and the parse it runs with.
struct ShapeUse {
  const LiteralText& text;
  std::shared_ptr<LiteralShape> shape;
  std::shared_ptr<const sql::Statement> parsed;
  bool shared = false;  // parsed is the shape's, made from another text of it
};

}  // namespace tarvik::server::dml
