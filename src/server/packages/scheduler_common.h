#pragma once
// What the DBMS_SCHEDULER calls share: names as the package reads them,
// the privilege checks, the value checks with Oracle's errors, and the
// job and program facts the enable and run checks look at.

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "server/engine/catalog.h"
#include "server/packages/packages.h"

struct sqlite3;

namespace tarvik::server::packages::scheduler {

inline constexpr int kSchedulerNamespace = 51;

std::string text(const Value& v);
std::string upperText(std::string s);
std::string trimmed(const std::string& s);
[[noreturn]] void invalidName(const std::string& t);

struct Name {
  std::string owner, name;
  std::string full() const { return owner + "." + name; }
  std::string quoted() const { return "\"" + owner + "\".\"" + name + "\""; }
};

// One part of a name: "quoted" kept, plain upper-cased.
std::string namePart(const std::string& whole, const std::string& part);
// "NAME", "OWNER.NAME" or quoted parts; objects of SYS (classes, windows)
// take SYS whatever the session's schema.
Name parseName(ServerSession& s, const Value& v, const char* attribute, bool sysOwned = false);
std::optional<ObjectInfo> schedulerObject(ServerSession& s, const Name& n);
[[noreturn]] void notA(const Name& n, const char* kind);
ObjectInfo require(ServerSession& s, const Name& n, const char* type, const char* kind);
void requireNew(ServerSession& s, const Name& n);
bool has(ServerSession& s, const std::string& priv);
void requireCreate(ServerSession& s, const std::string& owner);
void requireAlter(ServerSession& s, const Name& n);
void requireManage(ServerSession& s);

void run(sqlite3* db, const std::string& sql, const std::vector<std::optional<std::string>>& binds);
std::optional<std::string> opt(const std::string& v);
[[noreturn]] void invalidValue(const std::string& value, const std::string& attribute);
// A whole number within [lo, hi]; ORA-27465 for anything else.
int64_t wholeNumber(const Value& v, const std::string& attribute, int64_t lo, int64_t hi);
// A date argument as TIMESTAMP WITH TIME ZONE storage text.
std::string tstzOf(ServerSession& s, const Value& v, const std::string& attribute);
// A repeat interval: a calendar string, or a PL/SQL expression giving a date.
void checkRepeat(ServerSession& s, const std::string& repeat);
std::string scheduleTypeOf(const std::string& repeat, const std::string& start);
std::string loggingLevel(const Value& v, const std::string& attribute);
std::string raiseEvents(const Value& v);
bool flag(const CallArgs& a, size_t position, const char* name, bool fallback);
bool valueFlag(const CallArg& arg, const std::string& attribute);
// The named schedule, window or window group a job follows, and its type.
std::pair<std::string, Name> namedSchedule(ServerSession& s, const Value& v);
std::string jobClassOf(ServerSession& s, const Value& v);
// The queue spec "owner.queue[, agent]" in its three columns.
std::vector<std::optional<std::string>> queueSpec(ServerSession& s, const std::string& spec);

struct JobInfo {
  std::string type, programOwner, programName, enabled;
  int64_t nargs = 0;
};
JobInfo jobInfo(ServerSession& s, const Name& n);
// Before a job is enabled: every argument has a value (its own or the
// program's default) and its program is enabled.
void checkRunnable(ServerSession& s, const Name& n);
// Before a program is enabled: each of its arguments is defined.
void checkProgramArguments(ServerSession& s, const Name& n);
void setEnabled(ServerSession& s, const Name& n, bool on);
// A list "a, b.c" of names.
std::vector<std::string> nameList(const Value& v);
// The object a name in ENABLE, DISABLE or SET_ATTRIBUTE stands for: one of
// the schema's (job, program, schedule), else one of SYS's (class, window).
std::pair<Name, ObjectInfo> anyObject(ServerSession& s, const std::string& t);
void dropObjectRows(ServerSession& s, const ObjectInfo& o);

// Schedules and windows (dbms_scheduler_windows.cpp).
void setScheduleAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value);
void setWindowAttribute(ServerSession& s, const Name& n, const std::string& attr, const CallArg* value);
void registerSchedulesAndWindows();
void registerWindowCalls();

}  // namespace tarvik::server::packages::scheduler
