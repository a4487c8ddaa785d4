// The SQL functions of LOBs: EMPTY_CLOB()/EMPTY_BLOB(), BFILENAME and
// DBMS_LOB.GETLENGTH, SUBSTR, INSTR, COMPARE and FILEEXISTS. Character
// LOBs count characters, binary ones and BFILEs bytes.

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>

#include "server/lobs/lobs.h"
#include "server/session/current.h"
#include "server/sql/types.h"
#include "server/values/args.h"
#include "server/values/utf8.h"

namespace tarvik::server::lobs {

namespace {

using values::Args;

// How a function reads its LOB argument, by the argument's type.
enum class Kind : char { Character = 'C', Binary = 'B', File = 'F' };

Kind kindOf(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t && *t ? static_cast<Kind>(*t) : Kind::Character;
}

std::string bytesOf(sqlite3_value* v) {
  const int n = sqlite3_value_bytes(v);
  const void* p = sqlite3_value_type(v) == SQLITE_BLOB ? sqlite3_value_blob(v) : sqlite3_value_text(v);
  return p ? std::string(static_cast<const char*>(p), static_cast<size_t>(n)) : std::string();
}

// The whole content of a LOB argument (a BFILE read from its file), or
// nullopt for NULL. An empty LOB is an empty content, not NULL.
std::optional<std::string> content(sqlite3_context* ctx, Kind kind, sqlite3_value* v) {
  if (sqlite3_value_type(v) == SQLITE_NULL) return std::nullopt;
  std::string bytes = bytesOf(v);
  if (kind != Kind::File) return bytes;
  auto locator = parseLocator(bytes);
  if (!locator) throw OraError(22275, "invalid LOB locator specified");
  return readBFile(sqlite3_context_db_handle(ctx), currentSessionContext()->user, *locator);
}

std::optional<int64_t> intArg(Args& a, int k, int64_t fallback) {
  if (k >= a.size()) return fallback;
  return a.integer(k);
}

// Raw patterns written as text are hex, as Oracle converts them.
std::string rawPattern(sqlite3_value* v) {
  return sqlite3_value_type(v) == SQLITE_BLOB ? bytesOf(v) : values::hexToBytes(bytesOf(v));
}

void emptyLob(Args& a) { sqlite3_result_zeroblob(a.context(), 0); }

void bfilename(Args& a) {
  a.requireCount(2, 2);
  const auto dir = a.text(0), file = a.text(1);
  if (!dir || !file) return a.resultNull();
  a.resultText(formatLocator({*dir, *file}));
}

void getLength(Args& a) {
  a.requireCount(2, 2);
  const Kind kind = kindOf(a.raw(0));
  if (sqlite3_value_type(a.raw(1)) == SQLITE_NULL) return a.resultNull();
  if (kind == Kind::File) {
    auto locator = parseLocator(bytesOf(a.raw(1)));
    if (!locator) throw OraError(22275, "invalid LOB locator specified");
    return a.resultInt(bfileLength(sqlite3_context_db_handle(a.context()), currentSessionContext()->user, *locator));
  }
  const std::string bytes = bytesOf(a.raw(1));
  if (kind == Kind::Binary || sqlite3_value_type(a.raw(1)) == SQLITE_BLOB)
    return a.resultInt(static_cast<int64_t>(bytes.size()));
  a.resultInt(static_cast<int64_t>(values::utf8Chars(bytes).size()));
}

// SUBSTR(lob, amount = 32767, offset = 1): NULL for an amount or offset
// below 1, as the package gives.
void substr(Args& a) {
  a.requireCount(2, 4);
  const Kind kind = kindOf(a.raw(0));
  const auto amount = intArg(a, 2, 32767), offset = intArg(a, 3, 1);
  if (!amount || !offset || *amount < 1 || *offset < 1) return a.resultNull();
  if (kind == Kind::File && sqlite3_value_type(a.raw(1)) != SQLITE_NULL) {
    auto locator = parseLocator(bytesOf(a.raw(1)));
    if (!locator) throw OraError(22275, "invalid LOB locator specified");
    std::string piece =
        readBFile(sqlite3_context_db_handle(a.context()), currentSessionContext()->user, *locator, *offset, *amount);
    return piece.empty() ? a.resultNull() : a.resultBlob(piece);
  }
  auto whole = content(a.context(), kind, a.raw(1));
  if (!whole) return a.resultNull();
  if (kind == Kind::Binary) {
    if (static_cast<size_t>(*offset) > whole->size()) return a.resultNull();
    return a.resultBlob(whole->substr(static_cast<size_t>(*offset - 1), static_cast<size_t>(*amount)));
  }
  const auto chars = values::utf8Chars(*whole);
  if (static_cast<size_t>(*offset) > chars.size()) return a.resultNull();
  a.resultText(values::joinChars(chars, static_cast<size_t>(*offset - 1),
                                 static_cast<size_t>(std::min<int64_t>(*offset - 1 + *amount, chars.size()))));
}

// INSTR(lob, pattern, offset = 1, nth = 1): the position of the nth match
// at or after offset, 0 when there is none.
void instr(Args& a) {
  a.requireCount(3, 5);
  const Kind kind = kindOf(a.raw(0));
  const auto offset = intArg(a, 3, 1), nth = intArg(a, 4, 1);
  if (!offset || !nth || *offset < 1 || *nth < 1) return a.resultNull();
  auto whole = content(a.context(), kind, a.raw(1));
  if (!whole || sqlite3_value_type(a.raw(2)) == SQLITE_NULL) return a.resultNull();
  if (kind == Kind::Character) {
    const auto hay = values::utf8Chars(*whole);
    const std::string pattern = bytesOf(a.raw(2));  // the characters below point into it
    const auto needle = values::utf8Chars(pattern);
    int64_t found = 0;
    for (size_t i = static_cast<size_t>(*offset - 1); i + needle.size() <= hay.size(); ++i) {
      if (std::equal(needle.begin(), needle.end(), hay.begin() + static_cast<std::ptrdiff_t>(i)) && ++found == *nth)
        return a.resultInt(static_cast<int64_t>(i) + 1);
    }
    return a.resultInt(0);
  }
  const std::string needle = rawPattern(a.raw(2));
  int64_t found = 0;
  for (size_t i = static_cast<size_t>(*offset - 1); (i = whole->find(needle, i)) != std::string::npos; ++i)
    if (++found == *nth) return a.resultInt(static_cast<int64_t>(i) + 1);
  a.resultInt(0);
}

// COMPARE(a, b, amount = all, offset_a = 1, offset_b = 1): 0 when equal,
// -1 or 1 otherwise.
void compare(Args& a) {
  a.requireCount(3, 6);
  const Kind kind = kindOf(a.raw(0));
  auto left = content(a.context(), kind, a.raw(1)), right = content(a.context(), kind, a.raw(2));
  const auto amount = intArg(a, 3, INT64_MAX), off1 = intArg(a, 4, 1), off2 = intArg(a, 5, 1);
  if (!left || !right || !amount || !off1 || !off2 || *amount < 1 || *off1 < 1 || *off2 < 1) return a.resultNull();
  auto part = [&](const std::string& s, int64_t off) -> std::string {
    if (kind == Kind::Character) {
      const auto chars = values::utf8Chars(s);
      const auto end = *amount > static_cast<int64_t>(chars.size()) ? chars.size() : static_cast<size_t>(off - 1 + *amount);
      return values::joinChars(chars, static_cast<size_t>(off - 1), end);
    }
    return static_cast<size_t>(off - 1) >= s.size() ? std::string() : s.substr(static_cast<size_t>(off - 1),
                                                                                static_cast<size_t>(std::min<int64_t>(*amount, s.size())));
  };
  const int c = part(*left, *off1).compare(part(*right, *off2));
  a.resultInt(c < 0 ? -1 : c > 0 ? 1 : 0);
}

void fileExists(Args& a) {
  a.requireCount(1, 1);
  if (sqlite3_value_type(a.raw(0)) == SQLITE_NULL) return a.resultNull();
  auto locator = parseLocator(bytesOf(a.raw(0)));
  if (!locator) throw OraError(22275, "invalid LOB locator specified");
  a.resultInt(bfileExists(sqlite3_context_db_handle(a.context()), currentSessionContext()->user, *locator) ? 1 : 0);
}

struct SqlFunction {
  const char* name;
  void (*impl)(sqlite3_context*, int, sqlite3_value**);
  int args;  // -1: any
  bool deterministic;
};

const SqlFunction kFunctions[] = {
    {"ORA_EMPTY_LOB", values::entry<emptyLob>, 0, true},       {"ORA_BFILENAME", values::entry<bfilename>, 2, true},
    {"ORA_LOB_LENGTH", values::entry<getLength>, 2, false},    {"ORA_LOB_SUBSTR", values::entry<substr>, -1, false},
    {"ORA_LOB_INSTR", values::entry<instr>, -1, false},        {"ORA_LOB_COMPARE", values::entry<compare>, -1, false},
    {"ORA_LOB_FILEEXISTS", values::entry<fileExists>, 1, false},
};

Kind kindOfType(const ColumnDesc& d) {
  switch (d.type) {
    case OraType::BFile: return Kind::File;
    case OraType::Blob: case OraType::Raw: case OraType::LongRaw: return Kind::Binary;
    default: return Kind::Character;
  }
}

}  // namespace

void registerFunctions(sqlite3* db) {
  for (const SqlFunction& f : kFunctions) {
    const int flags = SQLITE_UTF8 | (f.deterministic ? SQLITE_DETERMINISTIC : 0);
    sqlite3_create_function(db, f.name, f.args, flags, nullptr, f.impl, nullptr, nullptr);
  }
}

std::optional<FunctionBinding> resolveFunction(ServerSession&, const std::vector<std::string>& names,
                                               const std::vector<std::string>&) {
  const size_t n = names.size();
  if (n == 1 && names[0] == "BFILENAME") {
    FunctionBinding b;
    b.sqliteName = "ORA_BFILENAME";
    b.result = sql::bfileType();
    b.result.name = "BFILENAME";
    return b;
  }
  if (n < 2 || n > 3 || names[n - 2] != "DBMS_LOB" || (n == 3 && names[0] != "SYS")) return std::nullopt;
  const std::string& fn = names[n - 1];
  FunctionBinding b;
  b.result = sql::numberType();
  if (fn == "GETLENGTH") {
    b.sqliteName = "ORA_LOB_LENGTH";
  } else if (fn == "INSTR") {
    b.sqliteName = "ORA_LOB_INSTR";
  } else if (fn == "COMPARE") {
    b.sqliteName = "ORA_LOB_COMPARE";
  } else if (fn == "SUBSTR") {
    b.sqliteName = "ORA_LOB_SUBSTR";
  } else if (fn == "FILEEXISTS") {
    b.sqliteName = "ORA_LOB_FILEEXISTS";
    return b;
  } else {
    return std::nullopt;
  }
  b.result.name = "DBMS_LOB." + fn;
  const bool substring = fn == "SUBSTR";
  // The LOB argument's type decides how it is read and what SUBSTR gives.
  b.refine = [substring](const std::vector<ColumnDesc>& args, FunctionBinding& self) {
    const Kind kind = args.empty() ? Kind::Character : kindOfType(args[0]);
    self.leadingArgs = {std::string("'") + static_cast<char>(kind) + "'"};
    if (!substring) return;
    const std::string name = self.result.name;
    self.result = kind == Kind::Character ? sql::varcharType(32767) : sql::rawType(32767);
    self.result.name = name;
  };
  return b;
}

}  // namespace tarvik::server::lobs
