#pragma once
// A worksheet's query texts that differ only in the literals compared with
// a column in their WHERE share one parse, one translation and one prepared
// statement, as DML texts do (literal_shapes.h): the template is learnt
// from two texts translated whole (or one beside a text of distinct
// values), and a later text of the shape binds its values into the learnt
// query's parameterized form. The select list's column names follow its
// text as written (comments too): a text shares only when its bytes up to
// its first placed literal are those of the text learnt from.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "server/session/kept_store.h"
#include "server/session/row_query_shape.h"
#include "server/session/server_session.h"
#include "server/sql/translator.h"

namespace tarvik::server::dml {

// What a query's shape keeps beside its template (LiteralShape::query).
struct QueryShape {
  // no literal of the shape may take another value: its texts learn nothing
  bool nonePlaced = false;
  // the text learnt from, up to its first placed literal
  std::string head;
  // the learnt translation found last, kept as KeptShapePlan keeps a DML's
  std::shared_ptr<const sql::Translation> kept;
  PlanMark at;
  ServerSession::PlanFoundBy foundBy;
};

// A text's query from the learnt translation: with its values, and its
// parameterized form when each value is one parameter.
struct LearntQuery {
  std::string select;
  std::optional<ParameterizedQuery> shape;
};

// A query's translation from its parse and text (`plsqlValue`: a PL/SQL
// expression's, PlsqlValueScope).
sql::Translation translateQueryText(sql::BinderCatalog& catalog, const sql::Statement& st, std::string_view text,
                                    const std::vector<Param>& params, bool plsqlValue);
// Whether a query's translation may be kept: NEXTVAL numbers each run, and
// a temporary table's store is made again after its transaction or session.
bool keepsQuery(const sql::Translation& t);

}  // namespace tarvik::server::dml
