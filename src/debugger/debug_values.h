#pragma once
// What the debugger window's run and its breakpoints share: a call's binds
// and the readings of its answers.

#include <QString>
#include <QStringList>
#include <QVariant>
#include <cstdint>
#include <memory>
#include <utility>

#include "platform/oo4o/oo4o.h"

namespace tarvik::debugger {

// A DBMS_DEBUG code or number as the window reads it: NULL is 0, and a value
// past a 16-bit integer's range is held at its end.
inline int16_t small(const QVariant& v) {
  if (v.isNull()) return 0;
  const double d = v.toDouble();
  return d > 32767 ? 32767 : d < -32768 ? -32768 : static_cast<int16_t>(d);
}

// The key of a unit's source tab.
inline QString unitKey(const QString& owner, const QString& name, const QString& dblink) {
  return owner + "." + name + "@" + dblink;
}

// The binds of one call: added, run, read, removed again whatever happens
// (also when the window closed the session while the call waited).
class CallBinds {
 public:
  explicit CallBinds(std::shared_ptr<oo4o::OraDatabase> db) : keep_(std::move(db)), db_(*keep_) {}
  ~CallBinds() {
    for (const QString& n : names_)
      if (db_.Parameters().Find(n)) db_.Parameters().Remove(n);
  }
  void in(const QString& name, const QVariant& value, int type) { add(name, value, oo4o::ORAPARM_INPUT, type); }
  void out(const QString& name, int type) { add(name, QVariant(), oo4o::ORAPARM_OUTPUT, type); }
  QVariant operator[](const QString& name) { return db_.Parameters()[name].Value(); }

 private:
  void add(const QString& name, const QVariant& value, long direction, int type) {
    db_.Parameters().Add(name, value, direction, type);
    names_ << name;
  }
  std::shared_ptr<oo4o::OraDatabase> keep_;
  oo4o::OraDatabase& db_;
  QStringList names_;
};

}  // namespace tarvik::debugger
