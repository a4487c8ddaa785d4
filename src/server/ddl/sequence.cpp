// CREATE SEQUENCE and ALTER SEQUENCE.

#include "server/ddl/statements.h"
#include "server/engine/sqlite_util.h"

namespace tarvik::server::ddl {

namespace {

// One option of CREATE SEQUENCE; false when the next word is none.
bool sequenceOption(DdlParser& p, CreateSequence& s) {
  SequenceInfo& q = s.info;
  if (p.acceptWord("START")) {
    p.expectWord("WITH");
    s.start = p.integer();
  } else if (p.acceptWord("INCREMENT")) {
    p.expectWord("BY");
    q.increment = p.integer();
    if (q.increment == 0) throw OraError(4002, "INCREMENT must be a non-zero integer");
  } else if (p.acceptWord("MAXVALUE")) {
    q.maxValue = std::to_string(p.integer());
    s.maxGiven = true;
  } else if (p.acceptWord("NOMAXVALUE")) {
    s.maxGiven = false;
  } else if (p.acceptWord("MINVALUE")) {
    q.minValue = std::to_string(p.integer());
    s.minGiven = true;
  } else if (p.acceptWord("NOMINVALUE")) {
    s.minGiven = false;
  } else if (p.acceptWord("CYCLE")) {
    q.cycle = true;
  } else if (p.acceptWord("NOCYCLE")) {
    q.cycle = false;
  } else if (p.acceptWord("ORDER")) {
    q.order = true;
  } else if (p.acceptWord("NOORDER")) {
    q.order = false;
  } else if (p.acceptWord("CACHE")) {
    q.cache = p.integer();
    if (q.cache < 2) throw OraError(4010, "the number of values to CACHE must be greater than 1");
  } else if (p.acceptWord("NOCACHE")) {
    q.cache = 0;
  } else {
    return false;
  }
  return true;
}

}  // namespace

std::unique_ptr<CreateSequence> parseCreateSequence(DdlParser& p) {
  auto s = std::make_unique<CreateSequence>();
  s->sequence = p.name("sequence");
  while (sequenceOption(p, *s)) {
  }
  p.end();
  return s;
}

void execute(Context& c, const CreateSequence& s) {
  c.requireFor(s.sequence.owner, "CREATE SEQUENCE", "CREATE ANY SEQUENCE");
  SequenceInfo q = s.info;
  if (q.increment < 0) {
    if (!s.maxGiven) q.maxValue = "-1";
    if (!s.minGiven) q.minValue = "-999999999999999999999999999";
  } else {
    if (!s.minGiven) q.minValue = "1";
    if (!s.maxGiven) q.maxValue = "999999999999999999999999999";
  }
  q.lastNumber = s.start ? *s.start : (q.increment < 0 ? std::stoll(q.maxValue) : std::stoll(q.minValue));
  if (s.minGiven && s.maxGiven && std::stod(q.minValue) >= std::stod(q.maxValue))
    throw OraError(4028, "cannot create MINVALUE equal to or greater than MAXVALUE");
  if (s.start && (static_cast<double>(*s.start) < std::stod(q.minValue)))
    throw OraError(4006, "START WITH cannot be less than MINVALUE");
  if (s.start && (static_cast<double>(*s.start) > std::stod(q.maxValue)))
    throw OraError(4008, "START WITH cannot be more than MAXVALUE");
  Atomic txn(c.db);
  c.catalog.createSequence(s.sequence.owner, s.sequence.name, q);
  txn.commit();
}

std::unique_ptr<AlterSequence> parseAlterSequence(DdlParser& p) {
  auto s = std::make_unique<AlterSequence>();
  s->sequence = p.name("sequence");
  auto& sets = s->sets;
  for (;;) {
    if (p.acceptWord("INCREMENT")) {
      p.expectWord("BY");
      sets.push_back({"INCREMENT$", std::to_string(p.integer())});
    } else if (p.acceptWord("MAXVALUE")) sets.push_back({"MAXVALUE", std::to_string(p.integer())});
    else if (p.acceptWord("NOMAXVALUE")) sets.push_back({"MAXVALUE", "999999999999999999999999999"});
    else if (p.acceptWord("MINVALUE")) sets.push_back({"MINVALUE", std::to_string(p.integer())});
    else if (p.acceptWord("NOMINVALUE")) sets.push_back({"MINVALUE", "1"});
    else if (p.acceptWord("CYCLE")) sets.push_back({"CYCLE#", "1"});
    else if (p.acceptWord("NOCYCLE")) sets.push_back({"CYCLE#", "0"});
    else if (p.acceptWord("ORDER")) sets.push_back({"ORDER$", "1"});
    else if (p.acceptWord("NOORDER")) sets.push_back({"ORDER$", "0"});
    else if (p.acceptWord("CACHE")) sets.push_back({"CACHE", std::to_string(p.integer())});
    else if (p.acceptWord("NOCACHE")) sets.push_back({"CACHE", "0"});
    else if (p.peekWord("START")) throw OraError(2283, "cannot alter starting sequence number");
    else break;
  }
  p.end();
  return s;
}

void execute(Context& c, const AlterSequence& s) {
  auto obj = c.catalog.findObject(s.sequence.owner, s.sequence.name);
  if (!obj || obj->type != "SEQUENCE") throw OraError(2289, "sequence does not exist");
  c.requireFor(s.sequence.owner, "", "ALTER ANY SEQUENCE");
  if (s.sets.empty()) throw OraError(2286, "no options specified for ALTER SEQUENCE");
  Atomic txn(c.db);
  for (const auto& [col, v] : s.sets)
    exec(c, "UPDATE \"SYS.SEQ$\" SET " + quoteIdent(col) + " = ?1 WHERE \"OBJ#\" = ?2", {v, std::to_string(obj->id)});
  c.touch(obj->id);
  txn.commit();
}

}  // namespace tarvik::server::ddl
