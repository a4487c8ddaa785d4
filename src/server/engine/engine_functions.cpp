// SQL functions of the engine itself: the session's identity (USER, UID,
// SYS_CONTEXT, USERENV) and ROWIDs. Oracle's value functions live in
// values/.

#include <sqlite3.h>

#include <cctype>
#include <random>
#include <string>
#include <utility>

#include "server/api.h"

#include "server/engine/instance.h"
#include "server/session/current.h"
#include "server/session/server_session.h"
#include "server/values/utf8.h"

namespace tarvik::server {

namespace {

const char kRowidDigits[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";

// v's low 6 * width bits as base-64 digits over out[0, width), which holds 'A's.
void encode(char* out, int64_t v, int width) {
  for (int i = width - 1; i >= 0 && v > 0; --i) {
    out[i] = kRowidDigits[v & 63];
    v >>= 6;
  }
}

int digitValue(char c) {
  if (c >= 'A' && c <= 'Z') return c - 'A';
  if (c >= 'a' && c <= 'z') return c - 'a' + 26;
  if (c >= '0' && c <= '9') return c - '0' + 52;
  if (c == '+') return 62;
  if (c == '/') return 63;
  return -1;
}

void resultText(sqlite3_context* ctx, const std::string& s) {
  if (s.empty()) sqlite3_result_null(ctx);
  else sqlite3_result_text(ctx, s.data(), static_cast<int>(s.size()), SQLITE_TRANSIENT);
}

std::string argText(sqlite3_value* v) {
  const unsigned char* t = sqlite3_value_text(v);
  return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_value_bytes(v))) : std::string();
}

void fnRowid(sqlite3_context* ctx, int, sqlite3_value** argv) {
  if (sqlite3_value_type(argv[1]) == SQLITE_NULL) {
    sqlite3_result_null(ctx);
    return;
  }
  resultText(ctx, formatRowid(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1])));
}

void fnRowidRow(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto r = parseRowid(argText(argv[0]));
  if (!r) {
    sqlite3_result_error(ctx, "ORA-01410: invalid ROWID", -1);
    return;
  }
  sqlite3_result_int64(ctx, r->second);
}

const std::string& sessionUser(const SessionContext* c) { return c->invoker.empty() ? c->user : c->invoker; }
int64_t sessionUserId(const SessionContext* c) { return c->invoker.empty() ? c->userId : c->invokerId; }

void fnUser(sqlite3_context* ctx, int, sqlite3_value**) { resultText(ctx, sessionUser(currentSessionContext())); }
void fnUid(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_int64(ctx, sessionUserId(currentSessionContext()));
}

std::string userenv(const std::string& attr, bool* known) {
  const SessionContext* c = currentSessionContext();
  *known = true;
  if (attr == "SESSIONID" || attr == "AUDSID") return std::to_string(c->audsid);
  if (attr == "SID") return std::to_string(c->sid);
  if (attr == "DB_NAME") return c->dbName;
  if (attr == "DB_DOMAIN") return c->dbDomain;
  if (attr == "DB_UNIQUE_NAME") return c->dbName;
  if (attr == "INSTANCE_NAME") return c->instanceName;
  if (attr == "SERVICE_NAME") return c->serviceName;
  if (attr == "INSTANCE") return "1";
  if (attr == "SESSION_USER" || attr == "PROXY_USER") return sessionUser(c);
  if (attr == "SESSION_USERID") return std::to_string(sessionUserId(c));
  if (attr == "CURRENT_USER") return c->user;
  if (attr == "CURRENT_USERID") return std::to_string(c->userId);
  if (attr == "CURRENT_SCHEMA") return c->currentSchema;
  if (attr == "CURRENT_SCHEMAID") return std::to_string(c->userId);
  if (attr == "OS_USER") return c->osUser;
  if (attr == "HOST") return c->machine;
  if (attr == "TERMINAL") return c->terminal;
  if (attr == "MODULE") return c->module;
  if (attr == "ACTION") return c->action;
  if (attr == "CLIENT_INFO") return c->clientInfo;
  if (attr == "CLIENT_IDENTIFIER") return c->clientIdentifier;
  if (attr == "LANGUAGE") return c->nlsLanguage + "_" + c->nlsTerritory + ".AL32UTF8";
  if (attr == "LANG") return "US";
  if (attr == "NLS_DATE_FORMAT") return c->nlsDateFormat;
  if (attr == "NLS_TERRITORY") return c->nlsTerritory;
  if (attr == "NLS_DATE_LANGUAGE") return c->nlsLanguage;
  if (attr == "ISDBA") return c->user == "SYS" ? "TRUE" : "FALSE";
  if (attr == "IP_ADDRESS") return "127.0.0.1";
  if (attr == "NETWORK_PROTOCOL") return "tcp";
  if (attr == "AUTHENTICATION_TYPE") return "DATABASE";
  if (attr == "SERVER_HOST") return c->machine;  // the server runs in the tool's process
  if (attr == "AUTHENTICATED_IDENTITY") return sessionUser(c);
  if (attr == "AUTHENTICATION_METHOD") return "PASSWORD";
  if (attr == "IDENTIFICATION_TYPE") return "LOCAL";
  if (attr == "NLS_SORT") return "BINARY";
  if (attr == "NLS_CALENDAR") return "GREGORIAN";
  if (attr == "NLS_CURRENCY") return "$";
  if (attr == "BG_JOB_ID" || attr == "FG_JOB_ID" || attr == "EXTERNAL_NAME" || attr == "ENTRYID" ||
      attr == "PROXY_USERID" || attr == "GLOBAL_UID" || attr == "POLICY_INVOKER" || attr == "CURRENT_SQL" ||
      attr == "CURRENT_BIND" || attr == "ENTERPRISE_IDENTITY" || attr == "STATEMENTID")
    return {};
  *known = false;
  return {};
}

// A USERENV attribute as the result (ORA-02003 for an unknown one).
void resultUserenv(sqlite3_context* ctx, const std::string& attr) {
  bool known = false;
  std::string v = userenv(attr, &known);
  if (!known) {
    sqlite3_result_error(ctx, "ORA-02003: invalid USERENV parameter", -1);
    return;
  }
  resultText(ctx, v);
}

void fnSysContext(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string ns = values::asciiUpperText(argText(argv[0]));
  std::string attr = values::asciiUpperText(argText(argv[1]));
  if (ns == "USERENV") return resultUserenv(ctx, attr);
  const auto& set = currentSessionContext()->appContext;
  auto it = set.find(ns + '\x1f' + attr);
  if (it == set.end()) return sqlite3_result_null(ctx);
  sqlite3_result_text(ctx, it->second.c_str(), static_cast<int>(it->second.size()), SQLITE_TRANSIENT);
}

void fnUserenv(sqlite3_context* ctx, int, sqlite3_value** argv) {
  std::string attr = values::asciiUpperText(argText(argv[0]));
  if (attr == "SESSIONID") {
    sqlite3_result_int64(ctx, currentSessionContext()->audsid);
    return;
  }
  if (attr == "ENTRYID") {
    sqlite3_result_int64(ctx, 0);
    return;
  }
  resultUserenv(ctx, attr);
}

void fnNull(sqlite3_context* ctx, int, sqlite3_value**) { sqlite3_result_null(ctx); }
void fnIdent(sqlite3_context* ctx, int, sqlite3_value** argv) { sqlite3_result_value(ctx, argv[0]); }

void fnGuid(sqlite3_context* ctx, int, sqlite3_value**) {
  static thread_local std::mt19937_64 gen(std::random_device{}());
  unsigned char b[16];
  for (int i = 0; i < 16; i += 8) {
    uint64_t v = gen();
    for (int k = 0; k < 8; ++k) b[i + k] = static_cast<unsigned char>(v >> (k * 8));
  }
  sqlite3_result_blob(ctx, b, 16, SQLITE_TRANSIENT);
}

// ORA_SINGLE_ROW(x): the aggregate behind scalar subqueries.
struct SingleRow {
  int count;
  sqlite3_value* value;
};

void singleStep(sqlite3_context* ctx, int, sqlite3_value** argv) {
  auto* s = static_cast<SingleRow*>(sqlite3_aggregate_context(ctx, sizeof(SingleRow)));
  if (!s) return;
  if (++s->count > 1) {
    sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    return;
  }
  s->value = sqlite3_value_dup(argv[0]);
}

void singleFinal(sqlite3_context* ctx) {
  auto* s = static_cast<SingleRow*>(sqlite3_aggregate_context(ctx, 0));
  if (!s || s->count == 0) {
    sqlite3_result_null(ctx);
    return;
  }
  if (s->count > 1) {
    sqlite3_value_free(s->value);
    sqlite3_result_error(ctx, "ORA-01427: single-row subquery returns more than one row", -1);
    return;
  }
  sqlite3_result_value(ctx, s->value);
  sqlite3_value_free(s->value);
}

// seq.NEXTVAL advances once per row: ORA_NEXTVAL(sequence, statement, k) is
// the k-th NEXTVAL of that sequence in the statement's text.
void fnNextval(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const SessionContext* c = currentSessionContext();
  if (!c->session) {
    sqlite3_result_error(ctx, "ORA-02287: sequence number not allowed here", -1);
    return;
  }
  try {
    sqlite3_result_int64(ctx, c->session->rowNextValue(sqlite3_value_int64(argv[0]), sqlite3_value_int64(argv[1]),
                                                        static_cast<int>(sqlite3_value_int64(argv[2]))));
  } catch (const OraError& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void fnCurrval(sqlite3_context* ctx, int, sqlite3_value** argv) {
  const SessionContext* c = currentSessionContext();
  if (!c->session) {
    sqlite3_result_error(ctx, "ORA-02287: sequence number not allowed here", -1);
    return;
  }
  try {
    sqlite3_result_int64(ctx, c->session->currentValue(sqlite3_value_int64(argv[0])));
  } catch (const OraError& e) {
    sqlite3_result_error(ctx, e.what(), -1);
  }
}

void fnConnectByLoop(sqlite3_context* ctx, int, sqlite3_value**) {
  sqlite3_result_error(ctx, "ORA-01436: CONNECT BY loop in user data", -1);
}

}  // namespace

// spelt in place: an INSERT's statement result and change records ask at every row
std::string formatRowid(int64_t objectId, int64_t row) {
  std::string s(18, 'A');
  encode(s.data(), objectId, 6);
  s[8] = 'E';
  encode(s.data() + 9, row, 9);
  return s;
}

std::optional<std::pair<int64_t, int64_t>> parseRowid(const std::string& text) {
  if (text.size() != 18) return std::nullopt;
  int64_t obj = 0, row = 0;
  for (size_t i = 0; i < 18; ++i) {
    int d = digitValue(text[i]);
    if (d < 0) return std::nullopt;
    if (i < 6) obj = obj * 64 + d;
    else if (i >= 9) row = row * 64 + d;
  }
  return std::make_pair(obj, row);
}

void registerEngineFunctions(sqlite3* db) {
  registerSubqueryFunction(db);
  const int det = SQLITE_UTF8 | SQLITE_DETERMINISTIC;
  sqlite3_create_function(db, "ORA_ROWID", 2, det, nullptr, fnRowid, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_ROWID_ROW", 1, det, nullptr, fnRowidRow, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_USER", 0, SQLITE_UTF8, nullptr, fnUser, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_UID", 0, SQLITE_UTF8, nullptr, fnUid, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_SYS_CONTEXT", 2, SQLITE_UTF8, nullptr, fnSysContext, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_SYS_CONTEXT", 3, SQLITE_UTF8, nullptr, fnSysContext, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_USERENV", 1, SQLITE_UTF8, nullptr, fnUserenv, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_NULL", 0, det, nullptr, fnNull, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_IDENT", 1, det, nullptr, fnIdent, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_SYS_GUID", 0, SQLITE_UTF8, nullptr, fnGuid, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_NEXTVAL", 3, SQLITE_UTF8, nullptr, fnNextval, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_CURRVAL", 1, SQLITE_UTF8, nullptr, fnCurrval, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_CONNECT_BY_LOOP", 0, SQLITE_UTF8, nullptr, fnConnectByLoop, nullptr, nullptr);
  sqlite3_create_function(db, "ORA_SINGLE_ROW", 1, SQLITE_UTF8, nullptr, nullptr, singleStep, singleFinal);
}

}  // namespace tarvik::server
