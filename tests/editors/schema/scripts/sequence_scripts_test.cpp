// The sequence's CREATE and ALTER from plain state, without a window.

#include <gtest/gtest.h>

#include "editors/framework/qstring_printer.h"
#include "editors/schema/schema_scripts.h"

namespace tarvik::editors {
namespace {

// A field typed into a new window, and one loaded with a value.
ScriptField Typed(const char* text) { return {QString::fromUtf8(text), QString()}; }
ScriptField Loaded(const char* text) { return {QString::fromUtf8(text), QString::fromUtf8(text)}; }

TEST(SequenceScripts, CreateWritesAClausePerFilledFieldInOrder) {
  SequenceScriptState s;
  s.object = "SEQ1";
  s.cycle = s.order = {"0", "0"};
  EXPECT_EQ(CreateSequenceScript(s), "/* Create Sequence Script */        CREATE SEQUENCE SEQ1 \r\n");
  s.object = "S2";
  s.lastNumber = Typed("5");
  s.increment = Typed("-1");
  s.maxValue = Typed("10");
  s.minValue = Typed("-100");
  s.cache = Typed("4");
  s.cycle = s.order = {"1", "0"};
  EXPECT_EQ(CreateSequenceScript(s),
            "/* Create Sequence Script */        CREATE SEQUENCE S2 \r\n"
            "       START WITH 5 \r\n"
            "       INCREMENT BY -1 \r\n"
            "       MAXVALUE 10 \r\n"
            "       MINVALUE -100 \r\n"
            "       CACHE 4 \r\n"
            "       CYCLE \r\n"
            "       ORDER \r\n");
}

TEST(SequenceScripts, AlterWritesTheFieldsThatLeftTheirLoadedValues) {
  const auto loaded = [] {
    SequenceScriptState s;
    s.object = "ORDER_SEQ";
    s.lastNumber = Loaded("1");
    s.increment = Loaded("1");
    s.maxValue = Loaded("1000");
    s.minValue = Loaded("1");
    s.cache = Loaded("20");
    s.cycle = s.order = Loaded("1");
    return s;
  };
  EXPECT_EQ(AlterSequenceScript(loaded()), "");
  struct Case {
    ScriptField SequenceScriptState::*field;
    const char* value;
    const char* clauses;
  };
  const Case cases[] = {
      {&SequenceScriptState::maxValue, "", "       NOMAXVALUE \r\n"},
      {&SequenceScriptState::maxValue, "500", "       MAXVALUE 500 \r\n"},
      {&SequenceScriptState::minValue, "", "       NOMINVALUE \r\n"},
      {&SequenceScriptState::cache, "", "       NOCACHE \r\n"},
      {&SequenceScriptState::increment, "3", "       INCREMENT BY 3 \r\n"},
      {&SequenceScriptState::cycle, "0", "       NOCYCLE \r\n"},
      {&SequenceScriptState::order, "0", "       NOORDER \r\n"},
  };
  for (const Case& c : cases) {
    SequenceScriptState s = loaded();
    (s.*c.field).text = QString::fromUtf8(c.value);
    EXPECT_EQ(AlterSequenceScript(s), QString("/* Alter Sequence Script */\r\nALTER SEQUENCE ORDER_SEQ \r\n") + c.clauses)
        << c.clauses;
  }
}

}  // namespace
}  // namespace tarvik::editors
