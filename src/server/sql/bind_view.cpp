// A view read from its text. The SQLite view a CREATE VIEW leaves behind
// reads committed rows of shared tables only, so a view is bound from its
// own query, as an inline view with its owner's names and rights, when its
// tables hold rows that copy cannot see: the session's pending changes or a
// temporary table's private rows, or rows of another session's chunked
// write that it must leave out.

#include "server/sql/binder.h"
#include "server/sql/parser.h"

namespace tarvik::server::sql {

bool Binder::readsViewText(const ObjectInfo& view, std::vector<TableRead>& under) {
  bool text = false;
  for (const TableUnderView& t : catalog_.tablesUnderView(view)) {
    if (t.temporary || catalog_.overlay(t.id)) text = true;
    if (t.temporary) continue;
    ObjectInfo table;
    table.id = t.id;
    table.store = t.store;
    table.type = "TABLE";
    under.push_back(catalog_.tableRead(table));
    if (under.back().exclude) text = true;
  }
  return text;
}

std::unique_ptr<BoundFrom> Binder::bindViewText(const TableRef& t, const ObjectInfo& view, BoundSelect& owner,
                                                Scope& scope) {
  const std::optional<std::string> query = catalog_.viewText(view.id);
  if (!query) return nullptr;
  const std::string text = *query;

  auto from = std::make_unique<BoundFrom>();
  from->kind = BoundFrom::Kind::Subquery;
  catalog_.asOwner(view.owner, [&] {
    // The view's query sees none of the statement's WITH names.
    struct Restore {
      Binder& b;
      std::map<std::string, CteOutput> ctes;
      std::string_view text;
      ~Restore() {
        b.ctes_ = std::move(ctes);
        b.text_ = text;
      }
    } restore{*this, std::exchange(ctes_, {}), std::exchange(text_, text)};
    Parser p(text);
    SelectPtr query = p.parseSelect();
    from->select = bindSelect(*query, nullptr, false);
  });
  // The view's own column names, in the order of its query's items.
  const std::vector<ColumnInfo> names = catalog_.columns(view.id);
  const BoundSelect& sub = *from->select;
  if (names.size() != sub.columns.size()) return nullptr;
  BoundSource& src = addSource(owner, scope);
  src.sqlAlias = newAlias();
  src.alias = t.alias;
  src.owner = view.owner;
  src.table = view.name;
  src.objectId = view.id;
  for (size_t i = 0; i < names.size(); ++i) {
    ColumnDesc d = names[i].describe();
    catalog_.describeUserType(view.owner, names[i].typeOwner, d);
    src.cols.push_back({names[i].name, sub.sqlNames[i], d});
  }
  from->source = &src;
  return from;
}

}  // namespace tarvik::server::sql
