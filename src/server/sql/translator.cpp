#include "server/sql/translator.h"

namespace tarvik::server::sql {

namespace {
thread_local bool plsqlValuePending = false;
}

PlsqlValueScope::PlsqlValueScope() { plsqlValuePending = true; }
PlsqlValueScope::~PlsqlValueScope() { plsqlValuePending = false; }

bool PlsqlValueScope::take() {
  const bool pending = plsqlValuePending;
  plsqlValuePending = false;
  return pending;
}

Translator::Translator(BinderCatalog& catalog, const std::vector<Param>* params, int) : binder_(catalog, params) {}

Translator::~Translator() = default;

Translation Translator::translateQuery(const Select& s) {
  BoundSelectPtr bound = binder_.bindQuery(s);
  Translation t;
  t.sql = generator_.select(*bound).sql;
  t.columns = bound->columns;
  for (auto& c : t.columns)
    if (c.typeName == "NULL") {
      std::string name = c.name;
      c = varcharType(0);
      c.name = name;
    }
  t.sqlNames = bound->sqlNames;
  if (bound->updatable && bound->setOp.empty()) {
    t.source = bound->updatable;
    t.rowidColumn = static_cast<int>(bound->columns.size());
    t.rowidObject = bound->updatableSource->objectId;
  }
  t.reads = binder_.reads();
  return t;
}

DmlPlan Translator::plan(BoundDml& d) {
  DmlPlan p;
  p.table = d.table;
  p.columns = d.columns;
  Generator::DmlImages images;
  p.select = generator_.dml(d, &images);
  p.imagesAfter = std::move(images.after);
  p.images = std::move(images.list);
  p.reads = binder_.reads();
  return p;
}

DmlPlan Translator::translateInsert(const Statement& st) { return plan(*binder_.bindInsert(st)); }
DmlPlan Translator::translateUpdate(const Statement& st) { return plan(*binder_.bindUpdate(st)); }
DmlPlan Translator::translateDelete(const Statement& st) { return plan(*binder_.bindDelete(st)); }

TExpr Translator::translateStandalone(const Expr& e, const std::vector<ColumnInfo>* columns) {
  BoundExprPtr b = binder_.bindStandalone(e, columns);
  return {generator_.expr(*b), b->type};
}

std::string Translator::translateDefault(const ColumnInfo& c) {
  BoundExprPtr b = binder_.bindDefault(c);
  return assignValue(generator_.value(*b), c);
}

}  // namespace tarvik::server::sql
