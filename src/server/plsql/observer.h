#pragma once
// Watching PL/SQL run (the debugger's seam): an observer set on a session
// is called before every statement that starts on a line, on entry to and
// return from each unit or block, when an error is raised and when a
// handler takes it. Without an observer the interpreter only keeps each
// frame's unit and line.

#include <optional>
#include <string>

#include "server/api.h"

namespace tarvik::server {
class ServerSession;
}

namespace tarvik::server::plsql {

// The running frames, from 0 (the innermost) outwards.
class Execution {
 public:
  virtual ~Execution() = default;
  virtual int depth() const = 0;
  struct Unit {
    std::string owner, name, type;  // empty name: the anonymous block
    int line = 0;
  };
  virtual Unit unit(int frame) const = 0;
  // A variable, parameter or package variable visible in the frame, by
  // name (case-insensitive): its value as text, or nullopt when there is
  // none (a NULL is a null Value).
  virtual std::optional<Value> value(int frame, const std::string& name) const = 0;
  // Assigns a scalar visible in the frame; false when there is none.
  virtual bool assign(int frame, const std::string& name, const Value& v) = 0;

  // A debugger's reads and assignments: a name as a user types it (a
  // variable, `rec.field`, `tab(3)`), or a whole `name := expression;`
  // assigned with the target's conversions and constraints.
  enum class Access { Ok, NoFrame, NoName, Null, Collection, NotScalar, Malformed, Constraint, NotNull, BadIndex,
                      NullCollection };
  virtual Access read(int frame, const std::string& name, std::string& text) = 0;
  virtual Access write(int frame, const std::string& assignment) = 0;
};

class Observer {
 public:
  enum class Event { Line, Entry, Return, Exception, Handler };
  virtual ~Observer() = default;
  // `error` is set for Exception and Handler.
  virtual void event(Event e, Execution& run, const OraError* error) = 0;
  // Around each block the client sends, however it ends (also one that
  // does not compile and so runs nothing).
  virtual void started() {}
  virtual void finished() {}
};

// The observer of a session's PL/SQL (null: none); it must outlive its use.
void setObserver(ServerSession& s, Observer* o);

}  // namespace tarvik::server::plsql
