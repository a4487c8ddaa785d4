#include <gtest/gtest.h>

#include <tuple>

#include "core/globals.h"
#include "core/runtime_error.h"
#include "core/typed_text.h"

namespace tarvik::core {
namespace {

// The refusal's text, or "" when the call went through.
template <typename F>
QString Refusal(F&& call) {
  try {
    call();
  } catch (const RuntimeError& e) {
    return QString::fromStdString(e.what());
  }
  return QString();
}

// A typed name goes into a statement as typed only when it is one
// identifier; anything that could end it, or the statement, is refused.
TEST(TypedIdent, OneIdentifierAsTypedElseWhatIsWrong) {
  const QString blank = "a blank is allowed only in a name enclosed in double quotes.";
  const QString quote = "a double quote may only enclose the whole name.";
  const std::tuple<QString, bool, QString, QString> cases[] = {
      {"emp", false, "emp", ""},
      {" Emp_1$# ", false, " Emp_1$# ", ""},
      {"\"GW T\"", false, "\"GW T\"", ""},
      {"\"a;\r\nDROP TABLE CANARY;\r\n--\"", false, "\"a;\r\nDROP TABLE CANARY;\r\n--\"", ""},
      {"사원", false, "사원", ""},
      {"", false, "", ""},
      {"LINK.WORLD", true, "LINK.WORLD", ""},
      {"LINK.WORLD", false, "", "the character . is allowed only in a name enclosed in double quotes."},
      {"GW\"T", false, "", quote},
      {"\"GW\"T\"", false, "", quote},
      {"\"GW", false, "", quote},
      {"\"\"", false, "", "a name in double quotes may not be empty."},
      {"GW'T", false, "", "the character ' is allowed only in a name enclosed in double quotes."},
      {"GW TABLE", false, "", blank},
      {"A;B", false, "", "the character ; is allowed only in a name enclosed in double quotes."},
      {"A\r\nB", false, "", "a line break is allowed only in a name enclosed in double quotes."},
      {"--A", false, "", "the character - is allowed only in a name enclosed in double quotes."},
      {"A/*", false, "", "the character / is allowed only in a name enclosed in double quotes."},
      {"1ABC", false, "", "a name not enclosed in double quotes must begin with a letter."},
      {"HOST_N (A NUMBER);\r\nDROP TABLE CANARY;\r\n--", false, "", blank},
      {"x number);\r\nDROP TABLE CANARY;\r\n--", false, "", blank},
      {"L.\"W\"", true, "", quote},
      {"L..W", true, "", "a name may not be empty."},
  };
  for (const auto& [typed, dotted, written, fault] : cases) {
    EXPECT_EQ(TypedNameFault(typed, dotted), fault) << typed.toStdString();
    if (fault.isEmpty()) {
      EXPECT_EQ(TypedIdent(typed, dotted), written) << typed.toStdString();
    } else {
      EXPECT_EQ(Refusal([&, &typed = typed, dotted = dotted] { TypedIdent(typed, dotted); }), "The name " + typed + " is not valid: " + fault);
    }
  }
}

// A value taken as SQL text passes when it ends nothing; the rest is refused.
TEST(TypedFragment, NoStatementEndsInsideAValue) {
  for (const QString ok : {"NUMBER(10,2)", "'a;b'", "'it''s;'", "\"A;B\"", "x > 0 /* ; */", "SYSDATE", "10M", ""})
    EXPECT_EQ(Refusal([&] { TypedFragment(ok); }), "") << ok.toStdString();
  const std::pair<QString, QString> refused[] = {
      {"1);\r\nDROP TABLE CANARY;\r\n--", "a ; is allowed only between quotes."},
      {"x > 0 --", "a comment with -- would hide the rest of the statement."},
      {"'open", "it leaves a quote or a comment open."},
      {"\"open", "it leaves a quote or a comment open."},
      {"x /* open", "it leaves a quote or a comment open."},
      {"'a''", "it leaves a quote or a comment open."},
  };
  for (const auto& [value, fault] : refused)
    EXPECT_EQ(Refusal([&value = value] { TypedFragment(value); }), "The value " + value + " is not valid: " + fault);
}

// A password is checked as a name, and the refusal never shows it; a
// privilege is words.
TEST(TypedPassword, RefusalKeepsThePasswordOut) {
  EXPECT_EQ(TypedPassword("tiger"), "tiger");
  EXPECT_EQ(TypedPassword("\"t i;g\""), "\"t i;g\"");
  EXPECT_EQ(Refusal([] { TypedPassword("se cret;"); }),
            "The password is not valid: a blank is allowed only in a name enclosed in double quotes.");
  EXPECT_EQ(TypedPrivilege(" CREATE ANY TABLE "), "CREATE ANY TABLE");
  EXPECT_EQ(Refusal([] { TypedPrivilege("SELECT ON EMP TO X;\r\nDROP TABLE CANARY"); }),
            "The privilege SELECT ON EMP TO X;\r\nDROP TABLE CANARY is not valid: it is words of letters and _ "
            "between single blanks.");
}

// The one rule every builder writes names by: the dictionary's names quoted
// where they need it, typed ones as typed or refused.
TEST(ScriptName, LoadedQuotedTypedAsTypedOwnerLeftOutForTheUser) {
  const QString saved = CurrentUser;
  CurrentUser = "SCOTT";
  const std::tuple<QString, bool, QString, QString> names[] = {
      // name, loaded, ScriptName, ScriptOwnerPrefix
      {"EMP", true, "EMP", "EMP."},
      {"emp", true, "\"emp\"", "\"emp\"."},
      {"TABLE", true, "\"TABLE\"", "\"TABLE\"."},
      {"a\"b", true, "\"a\"\"b\"", "\"a\"\"b\"."},
      {"emp", false, "emp", "emp."},
      {"\"My Emp\"", false, "\"My Emp\"", "\"My Emp\"."},
      {"", true, "", ""},
      {"", false, "", ""},
      {"SCOTT", true, "SCOTT", ""},
      {"SCOTT", false, "SCOTT", ""},
      {"PUBLIC", false, "PUBLIC", ""},
  };
  for (const auto& [name, loaded, written, prefix] : names) {
    EXPECT_EQ(ScriptName(name, loaded), written) << name.toStdString();
    EXPECT_EQ(ScriptOwnerPrefix(name, loaded), prefix) << name.toStdString();
  }
  EXPECT_EQ(Refusal([] { ScriptName("my emp", false); }),
            "The name my emp is not valid: a blank is allowed only in a name enclosed in double quotes.");
  EXPECT_EQ(Refusal([] { ScriptOwnerPrefix("hr;", false); }),
            "The name hr; is not valid: the character ; is allowed only in a name enclosed in double quotes.");
  CurrentUser = saved;
}

}  // namespace
}  // namespace tarvik::core
