// The binder resolves names through its catalog alone: a small fake one,
// without a session or a dictionary, binds and translates statements.

#include <gtest/gtest.h>

#include "server/sql/binder.h"
#include "server/sql/parser.h"
#include "server/sql/translator.h"
#include "server/sql/types.h"

using namespace tarvik::server;

namespace {

ColumnInfo column(const std::string& name, const std::string& type) {
  sql::Parser p(type);
  ColumnInfo c = columnFromType(p.parseType());
  c.name = name;
  return c;
}

// SCOTT.EMP and a public synonym STAFF for it; SCOTT.SALARIES, which the
// user may not read; one stored function, DOUBLED. Every question the
// binder asks is written down.
class FakeCatalog final : public sql::BinderCatalog {
 public:
  std::vector<std::string> asked;

  const std::string& currentSchema() const override { return schema_; }
  std::optional<ObjectInfo> resolveObject(const std::vector<std::string>& names, bool mustExist,
                                          std::string*) override {
    const std::string& name = names.back();
    asked.push_back("resolve " + name);
    if (name == "EMP" || name == "STAFF") return table(7, "EMP");
    if (name == "SALARIES") return table(8, "SALARIES");
    if (mustExist) throw OraError(942, "table or view does not exist");
    return std::nullopt;
  }
  std::optional<ObjectInfo> findObjectById(int64_t id) override { return table(id, id == 7 ? "EMP" : "SALARIES"); }
  std::vector<ColumnInfo> columns(int64_t objectId) override {
    asked.push_back("columns " + std::to_string(objectId));
    return {column("EMPNO", "NUMBER(4)"), column("ENAME", "VARCHAR2(10)"), column("HIREDATE", "DATE")};
  }
  const Overlay* overlay(int64_t) const override { return nullptr; }
  void checkAccess(const ObjectInfo& object, Access) override {
    asked.push_back("access " + object.name);
    if (object.name == "SALARIES") throw OraError(1031, "insufficient privileges");
  }
  void compileView(const ObjectInfo&) override {}
  std::optional<std::string> viewText(int64_t) override { return std::nullopt; }
  std::vector<sql::TableUnderView> tablesUnderView(const ObjectInfo&) override { return {}; }
  std::vector<sql::DeclaredColumn> declaredColumns(const std::string&) override { return {}; }
  void describeUserType(const std::string&, const std::string&, ColumnDesc&) override {}
  std::optional<types::UserType> findUserType(const std::string&) override { return std::nullopt; }
  std::vector<ColumnDesc> collectionColumns(const types::UserType&) override { return {}; }
  ScanOrderInfo scanOrder(const ObjectInfo&) override { return {}; }
  std::string partitionFilter(const ObjectInfo&, const std::string&, bool) override {
    throw OraError(14501, "object is not partitioned");
  }
  void resolveLink(const std::string& link) override { asked.push_back("link " + link); }
  std::optional<FunctionBinding> resolveFunction(const std::vector<std::string>& names,
                                                 const std::vector<std::string>&) override {
    if (names.back() != "DOUBLED") return std::nullopt;
    FunctionBinding b;
    b.sqliteName = "SCOTT_DOUBLED";
    b.result = sql::numberType();
    return b;
  }

 private:
  void runAsOwner(const std::string&, void (*body)(void*), void* arg) override { body(arg); }
  static ObjectInfo table(int64_t id, const std::string& name) {
    ObjectInfo o;
    o.id = id;
    o.owner = "SCOTT";
    o.name = name;
    o.type = "TABLE";
    o.status = "VALID";
    o.store = "SCOTT." + name;
    return o;
  }

  std::string schema_ = "SCOTT";
};

std::string typeText(const ColumnDesc& d) { return d.name + " " + d.typeName; }

TEST(BinderCatalog, BindsAQueryThroughTheCatalogAlone) {
  FakeCatalog catalog;
  const std::string text = "SELECT ENAME, DOUBLED(EMPNO) TWICE, HIREDATE + 1 FROM STAFF WHERE EMPNO > 10";
  sql::Parser p(text);
  sql::Statement st = p.parseStatement();
  sql::Translator tr(catalog, nullptr, st.bindCount);
  tr.setSourceText(text);
  const sql::Translation t = tr.translateQuery(*st.select);
  std::vector<std::string> columns;
  for (const auto& c : t.columns) columns.push_back(typeText(c));
  EXPECT_EQ(columns, (std::vector<std::string>{"ENAME VARCHAR2", "TWICE NUMBER", "HIREDATE+1 DATE"}));
  // the name through its synonym, the right to read it, then its columns
  EXPECT_EQ(catalog.asked, (std::vector<std::string>{"resolve STAFF", "access EMP", "columns 7"}));
  EXPECT_EQ(t.rowidObject, 7);
  ASSERT_TRUE(t.source.has_value());
  EXPECT_EQ(t.source->owner + "." + t.source->table, "SCOTT.EMP");
}

TEST(BinderCatalog, DmlTakesItsTargetAndColumnsFromTheCatalog) {
  FakeCatalog catalog;
  sql::Parser p("UPDATE EMP SET ENAME = 'KING' WHERE EMPNO = 7839");
  sql::Statement st = p.parseStatement();
  sql::Binder binder(catalog, nullptr);
  auto dml = binder.bindUpdate(st);
  EXPECT_EQ(dml->table.owner + "." + dml->table.name, "SCOTT.EMP");
  EXPECT_EQ(dml->columns.size(), 3u);
  // the target first (the WHERE clause reads the table as its source after)
  ASSERT_GE(catalog.asked.size(), 3u);
  EXPECT_EQ(std::vector<std::string>(catalog.asked.begin(), catalog.asked.begin() + 3),
            (std::vector<std::string>{"resolve EMP", "access EMP", "columns 7"}));
}

// What the catalog refuses or does not know fails the statement with the
// binder's own errors.
TEST(BinderCatalog, RefusalsAndUnknownNamesFailWithOraclesErrors) {
  struct Case {
    const char* sql;
    int code;
    const char* message;
  };
  const Case cases[] = {
      {"SELECT * FROM NOBODY", 942, "table or view does not exist"},
      {"SELECT * FROM SALARIES", 1031, "insufficient privileges"},
      {"SELECT ENAME, WAGE FROM EMP", 904, "\"WAGE\": invalid identifier"},
      {"SELECT TRIPLED(EMPNO) FROM EMP", 904, "\"TRIPLED\": invalid identifier"},
      {"SELECT NOSEQ.NEXTVAL FROM EMP", 2289, "sequence does not exist"},
      {"SELECT * FROM EMP PARTITION (P1)", 14501, "object is not partitioned"},
      {"SELECT * FROM EMP@FAR", 2019, "connection description for remote database not found"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.sql);
    FakeCatalog catalog;
    sql::Parser p(c.sql);
    sql::Statement st = p.parseStatement();
    sql::Binder binder(catalog, nullptr);
    try {
      binder.bindQuery(*st.select);
      ADD_FAILURE() << "bound";
    } catch (const OraError& e) {
      EXPECT_EQ(std::to_string(e.code()) + " " + e.message(), std::to_string(c.code) + " " + c.message);
    }
  }
}

}  // namespace
