#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <map>
#include <mutex>
#include <optional>
#include <set>

#include "server/engine/instance.h"
#include "server/engine/session_registry.h"
#include "server/packages/dbms_debug_codes.h"
#include "server/packages/dbms_debug_units.h"
#include "server/packages/packages.h"
#include "server/plsql/frontend.h"
#include "server/plsql/observer.h"
#include "server/plsql/runner.h"
#include "server/plsql/syntax.h"
#include "server/security/privileges.h"
#include "server/session/server_session.h"
#include "server/sql/token.h"
#include "server/values/utf8.h"

// The native side of DBMS_DEBUG. A target session (INITIALIZE, DEBUG_ON)
// runs its blocks under an observer that stops them; a control session
// (ATTACH_SESSION) drives the stops. The two meet in a channel: the target
// publishes each stop and waits; the control resumes it with break flags,
// or hands it work (reading the frames) that must run on the target's own
// thread, where the frames live. Every wait of the control is bounded by
// the channel's time-out; the target waits as long as a live control is
// attached, and gives up when either session is cancelled, killed or gone.

namespace tarvik::server::packages {

namespace {

using plsql::Execution;
using plsql::Observer;
using Clock = std::chrono::steady_clock;

constexpr auto kPoll = std::chrono::milliseconds(50);
constexpr int kDefaultTimeout = 60;  // seconds

struct ProgramInfo {
  int ns = 255;
  std::string name, owner, dblink;
  int line = 0;
  int libunittype = -1;
};

struct RuntimeInfo {
  int line = 0, terminated = 0, breakpoint = 0, stackdepth = 0, interpreterdepth = 0, reason = 0, oer = 0;
  ProgramInfo program;
};

struct Breakpoint {
  int ns = 0;
  std::string owner, name;
  int line = 0;
  bool deleted = false;
  std::string stamp;  // the unit as it was when the breakpoint was set
  int iterations = 0;
  int hits = 0;
};

ProgramInfo programOf(const Execution::Unit& u) {
  ProgramInfo p;
  p.ns = namespaceOf(u.type);
  p.name = u.name;
  p.owner = u.owner;
  p.line = u.line;
  p.libunittype = libunittypeOf(u.type);
  return p;
}

// What both sessions share for one debug session id.
struct Channel {
  std::mutex m;
  std::condition_variable cv;
  Instance* instance = nullptr;
  std::string id;
  int targetSid = 0, targetSerial = 0;
  bool targetGone = false;
  // the attached control session
  bool attached = false;
  int controlSid = 0, controlSerial = 0;
  std::string controlUser;
  int timeout = kDefaultTimeout;

  enum class State { Idle, Running, Stopped, Exited };
  State state = State::Idle;
  uint64_t run = 0;     // blocks the target has started
  uint64_t events = 0;  // stops and exits published
  uint64_t stopRun = 0;
  uint64_t seenRun = 0;  // the run of the last stop the control was told of
  bool exitTold = true;  // the control was told of the last exit
  RuntimeInfo info;
  // the control's orders: resumes (with flags) and work for the target's thread
  uint64_t resumes = 0;
  int flags = 0;
  std::function<void(Execution&)> work;
  uint64_t asked = 0, done = 0;

  std::vector<Breakpoint> breakpoints;
  uint64_t breakpointVersion = 0;

  bool targetDead() const {
    return targetGone || instance->registry().killed(targetSid, targetSerial);
  }
  bool controlAlive() const { return attached && !instance->registry().killed(controlSid, controlSerial); }
};

std::mutex gChannelsMutex;
std::map<std::pair<Instance*, std::string>, std::weak_ptr<Channel>>& channels() {
  static std::map<std::pair<Instance*, std::string>, std::weak_ptr<Channel>> c;
  return c;
}

// The logged-on user, also while a unit runs with its owner's rights.
std::string sessionUser(ServerSession& s) {
  const SessionContext& c = s.context();
  return c.invoker.empty() ? c.user : c.invoker;
}

void requireDebugConnect(ServerSession& s) {
  auto p = security::privilegesOf(s.db(), sessionUser(s));
  if (!p->has("DEBUG CONNECT SESSION")) throw OraError(1031, "insufficient privileges");
}

// A unit the user may look into: his own, or one he holds DEBUG on, or any
// with DEBUG ANY PROCEDURE. The anonymous block is the user's own. SYS's
// units (this package among them) are never stepped into.
bool mayDebug(sqlite3* db, const std::string& user, const std::string& owner, const std::string& name) {
  if (name.empty()) return true;
  if (owner == user) return true;
  if (owner == "SYS") return false;
  auto p = security::privilegesOf(db, user);
  return p->has("DEBUG ANY PROCEDURE") || p->hasOn(owner, name, "DEBUG");
}

// ---- the target -------------------------------------------------------------

class DebugTarget : public SessionExtension, public Observer {
 public:
  DebugTarget(ServerSession& s, std::shared_ptr<Channel> c) : s_(s), c_(std::move(c)) {}
  ~DebugTarget() override {
    {
      std::lock_guard<std::mutex> g(c_->m);
      c_->targetGone = true;
    }
    c_->cv.notify_all();
    std::lock_guard<std::mutex> g(gChannelsMutex);
    channels().erase({c_->instance, c_->id});
  }
  static DebugTarget* of(ServerSession& s) { return dynamic_cast<DebugTarget*>(s.extension("DBMS_DEBUG_TARGET")); }

  const std::shared_ptr<Channel>& channel() const { return c_; }

  void started() override {
    first_ = true;
    free_ = false;
    aborting_ = 0;
    flags_ = 0;
    depth0_ = 0;
    mayDebug_.clear();  // grants may have changed since the last run
    std::lock_guard<std::mutex> g(c_->m);
    ++c_->run;
    c_->state = Channel::State::Running;
  }

  void finished() override {
    aborting_ = 0;
    {
      std::lock_guard<std::mutex> g(c_->m);
      c_->state = Channel::State::Exited;
      c_->info = RuntimeInfo{};
      c_->info.terminated = 1;
      c_->info.reason = kReasonKnlExit;
      c_->stopRun = c_->run;
      c_->exitTold = false;
      ++c_->events;
    }
    c_->cv.notify_all();
  }

  void event(Event e, Execution& run, const OraError* error) override {
    if (aborting_) {
      // an abandoned run leaves through every handler on its way out
      if (e == Event::Line || e == Event::Handler) throw OraError(aborting_, abortText_);
      return;
    }
    if (free_) return;
    int reason = 0, breakpoint = 0;
    switch (e) {
      case Event::Entry:
        if (first_) reason = kReasonStarting;
        first_ = false;
        break;
      case Event::Line: {
        if (hasBreakpoints()) breakpoint = matchBreakpoint(run);
        if (breakpoint) reason = kReasonBreakpoint;
        else if (flags_ & (kBreakNextLine | kBreakAnyReturn | kBreakAnyCall)) reason = stepReason(run);
        break;
      }
      case Event::Return:
        if (flags_ & kBreakReturn) reason = kReasonReturn;
        break;
      case Event::Exception:
        if (flags_ & kBreakException) reason = kReasonException;
        break;
      case Event::Handler:
        if (flags_ & kBreakHandler) reason = kReasonHandler;
        break;
    }
    if (!reason) return;
    Execution::Unit u = run.unit(0);
    if (reason != kReasonStarting && !debuggable(u)) return;
    stop(run, u, reason, breakpoint, error);
  }

  bool debuggable(const Execution::Unit& u) {
    if (u.name.empty()) return true;
    std::string key = u.owner + "." + u.name;
    auto it = mayDebug_.find(key);
    if (it != mayDebug_.end()) return it->second;
    std::string user;
    {
      std::lock_guard<std::mutex> g(c_->m);
      user = c_->attached ? c_->controlUser : sessionUser(s_);
    }
    bool ok = mayDebug(s_.db(), user, u.owner, u.name);
    mayDebug_[key] = ok;
    return ok;
  }

 private:
  // break_next_line stops at the next line of this frame or a caller,
  // break_any_return at the next line of a caller, break_any_call at the
  // next line of any stored unit: the client's own block is stepped over,
  // so that a step into it lands in the first unit it calls.
  int stepReason(Execution& run) {
    int depth = run.depth();
    if ((flags_ & kBreakNextLine) == kBreakNextLine && depth <= depth0_) return kReasonLine;
    if ((flags_ & kBreakAnyReturn) && depth < depth0_) return kReasonLine;
    if ((flags_ & kBreakAnyCall) == kBreakAnyCall && !run.unit(0).name.empty()) return kReasonLine;
    return 0;
  }

  bool hasBreakpoints() {
    std::lock_guard<std::mutex> g(c_->m);
    if (c_->breakpointVersion != version_) {
      version_ = c_->breakpointVersion;
      active_.clear();
      for (size_t i = 0; i < c_->breakpoints.size(); ++i)
        if (!c_->breakpoints[i].deleted) active_.push_back(i);
    }
    return !active_.empty();
  }

  // The number of the breakpoint the current line carries; 0 for none
  // (or one still counting down its iterations).
  int matchBreakpoint(Execution& run) {
    Execution::Unit u = run.unit(0);
    int ns = namespaceOf(u.type);
    std::lock_guard<std::mutex> g(c_->m);
    for (size_t i : active_) {
      Breakpoint& b = c_->breakpoints[i];
      if (b.deleted || b.line != u.line || b.ns != ns || b.name != u.name || b.owner != u.owner) continue;
      if (b.hits++ < b.iterations) continue;
      return static_cast<int>(i) + 1;
    }
    return 0;
  }

  void abandon(int code, const std::string& text) {
    aborting_ = code;
    abortText_ = text;
    throw OraError(code, text);
  }

  // Publishes the stop and serves the control until it resumes the run.
  void stop(Execution& run, const Execution::Unit& u, int reason, int breakpoint, const OraError* error) {
    RuntimeInfo ri;
    ri.program = programOf(u);
    ri.line = u.line;
    ri.breakpoint = breakpoint;
    ri.stackdepth = run.depth();
    ri.interpreterdepth = 1;
    ri.reason = reason;
    ri.oer = error ? error->code() : 0;
    std::unique_lock<std::mutex> lk(c_->m);
    c_->info = ri;
    c_->state = Channel::State::Stopped;
    c_->stopRun = c_->run;
    ++c_->events;
    const uint64_t resumes = c_->resumes;
    const auto since = Clock::now();
    c_->cv.notify_all();
    for (;;) {
      c_->cv.wait_for(lk, kPoll, [&] { return c_->resumes != resumes || c_->asked != c_->done; });
      if (c_->asked != c_->done) {
        auto work = c_->work;
        lk.unlock();
        work(run);
        lk.lock();
        ++c_->done;
        c_->cv.notify_all();
        continue;
      }
      if (c_->resumes != resumes) {
        if (s_.instance().registry().killed(s_.sid(), s_.serial())) {
          // a killed session goes no further, whatever it was told
          c_->state = Channel::State::Running;
          lk.unlock();
          abandon(28, "your session has been killed");
        }
        flags_ = c_->flags;
        depth0_ = ri.stackdepth;
        c_->state = Channel::State::Running;
        if (flags_ & kAbortExecution) {
          lk.unlock();
          abandon(1013, "user requested cancel of current operation");
        }
        return;
      }
      // nobody is coming: the session is stopped, or the control has gone
      bool cancelled = s_.cancelRequested();
      bool killed = s_.instance().registry().killed(s_.sid(), s_.serial());
      bool controlGone = c_->attached ? !c_->controlAlive()
                                      : Clock::now() - since > std::chrono::seconds(c_->timeout);
      if (cancelled || killed || controlGone) {
        c_->state = Channel::State::Running;
        if (controlGone && c_->attached) c_->attached = false;
        lk.unlock();
        if (killed) abandon(28, "your session has been killed");
        if (cancelled) abandon(1013, "user requested cancel of current operation");
        free_ = true;  // the rest of the run goes on undebugged
        return;
      }
    }
  }

  ServerSession& s_;
  std::shared_ptr<Channel> c_;
  bool first_ = false, free_ = false;
  int aborting_ = 0;
  std::string abortText_;
  int flags_ = 0;
  int depth0_ = 0;
  uint64_t version_ = 0;
  std::vector<size_t> active_;
  std::map<std::string, bool> mayDebug_;
};

// ---- the control ------------------------------------------------------------

class DebugControl : public SessionExtension {
 public:
  explicit DebugControl(std::shared_ptr<Channel> c) : c(std::move(c)) {}
  ~DebugControl() override { detach(); }
  void detach() {
    if (!c) return;
    {
      std::lock_guard<std::mutex> g(c->m);
      c->attached = false;
    }
    c->cv.notify_all();
  }
  static DebugControl* of(ServerSession& s) { return dynamic_cast<DebugControl*>(s.extension("DBMS_DEBUG_CONTROL")); }
  std::shared_ptr<Channel> c;
  std::vector<ProgramInfo> backtrace;  // the last PRINT_BACKTRACE, read frame by frame
};

std::shared_ptr<Channel> controlled(ServerSession& s) {
  DebugControl* d = DebugControl::of(s);
  return d ? d->c : nullptr;
}

// Waits (the channel locked) until `ready`; false on the time-out or when
// the target has gone. A killed target still reports the end of its run,
// so it gets a moment for that. A cancel of the control's call ends it
// with ORA-01013.
template <class Ready>
bool await(ServerSession& control, Channel& c, std::unique_lock<std::mutex>& lk, Ready ready) {
  const auto deadline = Clock::now() + std::chrono::seconds(c.timeout);
  std::optional<Clock::time_point> deadSince;
  while (!ready()) {
    control.checkCancel();
    if (c.targetGone) return false;
    if (c.targetDead()) {
      if (!deadSince) deadSince = Clock::now();
      else if (Clock::now() - *deadSince > std::chrono::seconds(1)) return false;
    }
    if (Clock::now() >= deadline) return false;
    c.cv.wait_for(lk, kPoll);
  }
  return true;
}

// Writes run_info's fields: rst first, then the record's fields in order.
void writeInfo(const CallArgs& a, size_t at, int rst, const RuntimeInfo& i) {
  auto n = [](int v) { return Value::integer(v); };
  auto t = [](const std::string& v) { return v.empty() ? Value() : Value::text(v); };
  a.set(at, "", n(rst));
  a.set(at + 1, "", n(i.line));
  a.set(at + 2, "", n(i.terminated));
  a.set(at + 3, "", n(i.breakpoint));
  a.set(at + 4, "", n(i.stackdepth));
  a.set(at + 5, "", n(i.interpreterdepth));
  a.set(at + 6, "", n(i.reason));
  a.set(at + 7, "", n(i.oer));
  a.set(at + 8, "", n(i.program.ns));
  a.set(at + 9, "", t(i.program.name));
  a.set(at + 10, "", t(i.program.owner));
  a.set(at + 11, "", t(i.program.dblink));
  a.set(at + 12, "", n(i.program.line));
  a.set(at + 13, "", n(i.program.libunittype));
  a.set(at + 14, "", Value());
}

int intArg(const CallArgs& a, size_t position, int fallback = 0) {
  Value v = a.value(position, "");
  if (v.isNull()) return fallback;
  try {
    return static_cast<int>(std::stod(v.raw()));
  } catch (const std::exception&) {
    return fallback;
  }
}

std::string textArg(const CallArgs& a, size_t position) {
  Value v = a.value(position, "");
  return v.isNull() ? std::string() : v.raw();
}

int synchronize(ServerSession& s, RuntimeInfo& out) {
  auto c = controlled(s);
  if (!c) return kTimeout;
  std::unique_lock<std::mutex> lk(c->m);
  // the target's stop (or the end of a run the control never saw) is already there
  auto ready = [&] {
    return c->state == Channel::State::Stopped ||
           (c->state == Channel::State::Exited && !c->exitTold && c->stopRun > c->seenRun);
  };
  if (!await(s, *c, lk, ready)) return kTimeout;
  out = c->info;
  c->seenRun = c->stopRun;
  if (c->state == Channel::State::Exited) c->exitTold = true;
  return kSuccess;
}

int resume(ServerSession& s, int flags, RuntimeInfo& out) {
  auto c = controlled(s);
  if (!c) return kTimeout;
  std::unique_lock<std::mutex> lk(c->m);
  if (c->state == Channel::State::Exited && !c->exitTold) {
    out = c->info;
    c->seenRun = c->stopRun;
    c->exitTold = true;
    return kSuccess;
  }
  uint64_t since = c->events;
  if (c->state == Channel::State::Stopped) {
    c->flags = flags;
    ++c->resumes;
    c->cv.notify_all();
  }
  if (!await(s, *c, lk, [&] { return c->events != since; })) return kTimeout;
  out = c->info;
  c->seenRun = c->stopRun;
  if (c->state == Channel::State::Exited) c->exitTold = true;
  return kSuccess;
}

// Runs `work` on the stopped target's thread; false when it is not stopped
// or does not answer in time.
bool onTarget(ServerSession& s, const std::function<void(Execution&)>& work) {
  auto c = controlled(s);
  if (!c) return false;
  std::unique_lock<std::mutex> lk(c->m);
  if (c->state != Channel::State::Stopped || c->targetGone) return false;
  c->work = work;
  const uint64_t ticket = ++c->asked;
  c->cv.notify_all();
  const auto deadline = Clock::now() + std::chrono::seconds(c->timeout);
  while (c->done < ticket) {
    if (c->targetGone || Clock::now() >= deadline) {
      c->done = c->asked;  // the target must not run it late
      return false;
    }
    c->cv.wait_for(lk, kPoll);
  }
  return true;
}

int setBreakpoint(ServerSession& s, int ns, std::string owner, std::string name, const std::string& dblink, int line,
                  int iterations, int& number) {
  auto c = controlled(s);
  if (!c) return kBadHandle;
  const std::string user = sessionUser(s);
  if (owner.empty()) owner = user;
  if (!dblink.empty()) return kBadHandle;  // units behind a link are not debugged here
  auto unit = unitSource(s, ns, owner, name);
  if (!unit) {
    // names as typed, or in the dictionary's upper case
    owner = values::asciiUpperText(owner);
    name = values::asciiUpperText(name);
    unit = unitSource(s, ns, owner, name);
  }
  if (!unit || !mayDebug(s.db(), user, owner, name)) return kBadHandle;
  if (!unit->lines.count(line)) return kIllegalLine;
  Breakpoint b;
  b.ns = ns;
  b.owner = owner;
  b.name = name;
  b.line = line;
  b.stamp = unit->stamp;
  b.iterations = std::max(0, iterations);
  std::lock_guard<std::mutex> g(c->m);
  c->breakpoints.push_back(b);
  ++c->breakpointVersion;
  number = static_cast<int>(c->breakpoints.size());
  return kSuccess;
}

int deleteBreakpoint(ServerSession& s, int number) {
  auto c = controlled(s);
  if (!c) return kNoSuchBreakpoint;
  Breakpoint b;
  {
    std::lock_guard<std::mutex> g(c->m);
    if (number < 1 || number > static_cast<int>(c->breakpoints.size())) return kNoSuchBreakpoint;
    b = c->breakpoints[number - 1];
  }
  if (b.deleted) return kIdleBreakpoint;
  auto now = unitSource(s, b.ns, b.owner, b.name);
  if (!now || now->stamp != b.stamp) return kStaleBreakpoint;
  std::lock_guard<std::mutex> g(c->m);
  c->breakpoints[number - 1].deleted = true;
  ++c->breakpointVersion;
  return kSuccess;
}

// A value call may touch a frame only if it exists and the user may debug its unit.
int frameAccess(const Execution& run, sqlite3* db, const std::string& user, int frame) {
  if (frame < 0 || frame >= run.depth()) return kBogusFrame;
  Execution::Unit u = run.unit(frame);
  return mayDebug(db, user, u.owner, u.name) ? kSuccess : kNoDebugInfo;
}

int readValue(ServerSession& s, const std::string& name, int frame, std::string& text) {
  auto c = controlled(s);
  if (!c) return kCommunication;
  int rst = kCommunication;
  std::string user = sessionUser(s);
  sqlite3* db = s.db();
  bool ok = onTarget(s, [&](Execution& run) {
    rst = frameAccess(run, db, user, frame);
    if (rst != kSuccess) return;
    std::string v;
    switch (run.read(frame, name, v)) {
      case Execution::Access::Ok: rst = kSuccess; text = v; break;
      case Execution::Access::NoFrame: rst = kBogusFrame; break;
      case Execution::Access::NoName: rst = kNoSuchObject; break;
      case Execution::Access::Null: rst = kNullValue; break;
      case Execution::Access::Collection: rst = kIndexedTable; break;
      case Execution::Access::BadIndex: rst = kIllegalIndex; break;
      case Execution::Access::NullCollection: rst = kNullCollection; break;
      default: rst = kValueMalformed; break;
    }
  });
  return ok ? rst : kCommunication;
}

int assignValue(ServerSession& s, int frame, const std::string& assignment) {
  int rst = kCommunication;
  std::string user = sessionUser(s);
  sqlite3* db = s.db();
  bool ok = onTarget(s, [&](Execution& run) {
    rst = frameAccess(run, db, user, frame);
    if (rst != kSuccess) return;
    switch (run.write(frame, assignment)) {
      case Execution::Access::Ok: rst = kSuccess; break;
      case Execution::Access::NoFrame: rst = kBogusFrame; break;
      case Execution::Access::NoName: rst = kNoSuchObject; break;
      case Execution::Access::Constraint: rst = kIllegalValue; break;
      case Execution::Access::NotNull: rst = kIllegalNull; break;
      case Execution::Access::NotScalar: rst = kNameIncomplete; break;
      case Execution::Access::Collection: rst = kIndexedTable; break;
      case Execution::Access::BadIndex: rst = kIllegalIndex; break;
      case Execution::Access::NullCollection: rst = kNullCollection; break;
      default: rst = kValueMalformed; break;
    }
  });
  return ok ? rst : kCommunication;
}

std::string newSessionId(ServerSession& s) {
  static std::atomic<unsigned> counter{0};
  char buf[32];
  std::snprintf(buf, sizeof buf, "%04X%04X%04X", static_cast<unsigned>(s.sid()) & 0xFFFF,
                static_cast<unsigned>(s.serial()) & 0xFFFF, (++counter) & 0xFFFF);
  return buf;
}


void initializeCall(ServerSession& s, const CallArgs& a) {
  requireDebugConnect(s);
  if (auto* t = DebugTarget::of(s)) {
    a.set(1, "", Value::text(t->channel()->id));
    return;
  }
  auto c = std::make_shared<Channel>();
  c->instance = &s.instance();
  c->id = textArg(a, 0).empty() ? newSessionId(s) : textArg(a, 0);
  c->targetSid = s.sid();
  c->targetSerial = s.serial();
  {
    std::lock_guard<std::mutex> g(gChannelsMutex);
    if (auto old = channels()[{c->instance, c->id}].lock(); old && !old->targetGone)
      throw OraError(6550, "line 1, column 7:\nPLS-00306: debug session id '" + c->id + "' is in use");
    channels()[{c->instance, c->id}] = c;
  }
  s.setExtension("DBMS_DEBUG_TARGET", std::make_unique<DebugTarget>(s, c));
  a.set(1, "", Value::text(c->id));
}

void debugOn(ServerSession& s, const CallArgs&) {
  auto* t = DebugTarget::of(s);
  if (!t) throw OraError(-20000, "ORU-10025: no debug session: call INITIALIZE first");
  plsql::setObserver(s, t);
}

void debugOff(ServerSession& s, const CallArgs&) {
  plsql::setObserver(s, nullptr);
}

void attachSession(ServerSession& s, const CallArgs& a) {
  requireDebugConnect(s);
  std::shared_ptr<Channel> c;
  {
    std::lock_guard<std::mutex> g(gChannelsMutex);
    auto it = channels().find({&s.instance(), textArg(a, 0)});
    if (it != channels().end()) c = it->second.lock();
  }
  if (auto* d = DebugControl::of(s)) d->detach();
  if (!c) {
    // nothing to drive: SYNCHRONIZE will time out as for a target that never starts
    s.setExtension("DBMS_DEBUG_CONTROL", std::make_unique<DebugControl>(std::make_shared<Channel>()));
    auto* d = DebugControl::of(s);
    d->c->instance = &s.instance();
    d->c->targetGone = true;
    return;
  }
  {
    std::lock_guard<std::mutex> g(c->m);
    c->attached = true;
    c->controlSid = s.sid();
    c->controlSerial = s.serial();
    c->controlUser = sessionUser(s);
  }
  s.setExtension("DBMS_DEBUG_CONTROL", std::make_unique<DebugControl>(c));
}

void detachSession(ServerSession& s, const CallArgs&) {
  if (auto* d = DebugControl::of(s)) {
    d->detach();
    d->c.reset();
  }
}

void setTimeout(ServerSession& s, const CallArgs& a) {
  auto c = controlled(s);
  int t = std::max(1, intArg(a, 0, kDefaultTimeout));
  if (c) {
    std::lock_guard<std::mutex> g(c->m);
    c->timeout = t;
  }
  a.set(1, "", Value::integer(t));
}

void synchronizeCall(ServerSession& s, const CallArgs& a) {
  RuntimeInfo info;
  int rst = synchronize(s, info);
  writeInfo(a, 1, rst, info);
}

void continueCall(ServerSession& s, const CallArgs& a) {
  RuntimeInfo info;
  int rst = resume(s, intArg(a, 0), info);
  writeInfo(a, 1, rst, info);
}

void backtraceCall(ServerSession& s, const CallArgs& a) {
  auto* d = DebugControl::of(s);
  std::vector<ProgramInfo> frames;
  if (d) {
    onTarget(s, [&](Execution& run) {
      // entry 1 is the oldest frame, the client's block
      for (int f = run.depth() - 1; f >= 0; --f) frames.push_back(programOf(run.unit(f)));
    });
    d->backtrace = frames;
  }
  a.set(0, "", Value::integer(static_cast<int64_t>(frames.size())));
}

void frameCall(ServerSession& s, const CallArgs& a) {
  auto* d = DebugControl::of(s);
  int i = intArg(a, 0);
  ProgramInfo p;
  if (d && i >= 1 && i <= static_cast<int>(d->backtrace.size())) p = d->backtrace[i - 1];
  auto t = [](const std::string& v) { return v.empty() ? Value() : Value::text(v); };
  a.set(1, "", Value::integer(p.ns));
  a.set(2, "", t(p.name));
  a.set(3, "", t(p.owner));
  a.set(4, "", t(p.dblink));
  a.set(5, "", Value::integer(p.line));
  a.set(6, "", Value::integer(p.libunittype));
  a.set(7, "", Value());
}

void setBreakpointCall(ServerSession& s, const CallArgs& a) {
  int number = 0;
  int rst = setBreakpoint(s, intArg(a, 0), textArg(a, 2), textArg(a, 1), textArg(a, 3), intArg(a, 4), intArg(a, 5),
                          number);
  a.set(6, "", Value::integer(rst));
  a.set(7, "", rst == kSuccess ? Value::integer(number) : Value());
}

void deleteBreakpointCall(ServerSession& s, const CallArgs& a) {
  a.set(1, "", Value::integer(deleteBreakpoint(s, intArg(a, 0))));
}

void getValue(ServerSession& s, const CallArgs& a) {
  std::string text;
  int rst = readValue(s, textArg(a, 0), intArg(a, 1), text);
  a.set(2, "", rst == kSuccess ? Value::text(text) : Value());
  a.set(3, "", Value::integer(rst));
}

void setValue(ServerSession& s, const CallArgs& a) {
  a.set(2, "", Value::integer(assignValue(s, intArg(a, 0), textArg(a, 1))));
}

const NamedProcedure kDbmsDebugCoreProcedures[] = {
    {"INITIALIZE", initializeCall},
    {"DEBUG_ON", debugOn},
    {"DEBUG_OFF", debugOff},
    {"ATTACH_SESSION", attachSession},
    {"DETACH_SESSION", detachSession},
    {"SET_TIMEOUT", setTimeout},
    {"SYNCHRONIZE", synchronizeCall},
    {"CONTINUE", continueCall},
    {"BACKTRACE", backtraceCall},
    {"FRAME", frameCall},
    {"SET_BREAKPOINT", setBreakpointCall},
    {"DELETE_BREAKPOINT", deleteBreakpointCall},
    {"GET_VALUE", getValue},
    {"SET_VALUE", setValue},
};

}  // namespace

void registerDebug() {
  registerProcedures("DBMS_DEBUG_CORE", kDbmsDebugCoreProcedures);
}

}  // namespace tarvik::server::packages
