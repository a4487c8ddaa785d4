#include <string>
#include <vector>

#include "plsql_fixture.h"
#include "server/plsql/observer.h"
#include "server/session/server_session.h"

using namespace tarvik;
using server::Value;
using server::plsql::Execution;
using server::plsql::Observer;

namespace {

// Writes down every event as "event unit:line" (the anonymous block's unit
// is empty); inside TWICE it reads variables of two frames, before the
// block's last line it changes one.
class Recorder : public Observer {
 public:
  void event(Event e, Execution& run, const server::OraError* error) override {
    static const char* names[] = {"line", "entry", "return", "exception", "handler"};
    auto u = run.unit(0);
    std::string line = std::string(names[static_cast<int>(e)]) + " " + u.name + ":" + std::to_string(u.line);
    if (error) line += " " + std::to_string(error->code());
    events.push_back(line);
    if (e == Event::Line && u.name == "TWICE" && u.line == 3) {
      depth = run.depth();
      auto n = run.value(0, "p_n");
      seen = n ? n->raw() : "<none>";
      caller = run.value(1, "total") ? run.value(1, "total")->raw() : "<none>";
      missing = !run.value(0, "nope").has_value();
    }
    if (e == Event::Line && u.name.empty() && u.line == 8) run.assign(0, "TOTAL", Value::integer(100));
  }
  std::vector<std::string> events;
  int depth = 0;
  std::string seen, caller;
  bool missing = false;
};

class ObserverTest : public test::PlSqlTest {};

}  // namespace

TEST_F(ObserverTest, SeesLinesCallsErrorsAndVariablesByName) {
  app_->execute("CREATE OR REPLACE FUNCTION twice (p_n IN NUMBER) RETURN NUMBER IS\n"
                "BEGIN\n"
                "  RETURN p_n * 2;\n"
                "END;");
  Recorder rec;
  server::plsql::setObserver(static_cast<server::ServerSession&>(*app_), &rec);
  auto out = run(*app_,
                 "DECLARE total NUMBER := 1;\n"
                 "BEGIN\n"
                 "  total := twice(total + 1);\n"
                 "  BEGIN\n"
                 "    total := total / 0;\n"
                 "  EXCEPTION WHEN ZERO_DIVIDE THEN NULL;\n"
                 "  END;\n"
                 "  :R := total;\n"
                 "END;",
                 {Value()});
  EXPECT_EQ(test::text(out[0]), "100");  // the observer's assignment stands
  EXPECT_EQ(rec.events, (std::vector<std::string>{"entry :0", "line :3", "entry TWICE:1", "line TWICE:3",
                                                  "return TWICE:3", "line :4", "line :5", "exception :5 1476", "handler :5 1476",
                                                  "line :6", "line :8", "return :8"}));
  EXPECT_EQ(rec.depth, 2);
  EXPECT_EQ(rec.seen, "2");
  EXPECT_EQ(rec.caller, "1");
  EXPECT_TRUE(rec.missing);

  // without an observer nothing is called
  server::plsql::setObserver(static_cast<server::ServerSession&>(*app_), nullptr);
  rec.events.clear();
  run(*app_, "BEGIN NULL; END;");
  EXPECT_TRUE(rec.events.empty());
}
