#pragma once
// The light PL/SQL front end: reads a stored unit's header and
// subprogram declarations (for ALL_PROCEDURES and ALL_ARGUMENTS), checks
// the block structure and reports errors as the compiler would
// (PLS-00103 ...). The interpreter that runs units comes later.

#include <string>
#include <string_view>
#include <vector>

namespace tarvik::server::plsql {

struct CompileError {
  int line = 0;
  int position = 0;
  std::string text;  // "PLS-00103: Encountered the symbol ..."
  int number = 0;
};

struct Argument {
  std::string name;
  std::string inOut = "IN";  // IN, OUT, IN/OUT
  std::string dataType;      // ALL_ARGUMENTS spelling: NUMBER, VARCHAR2, PL/SQL BOOLEAN, REF CURSOR ...
  std::string typeName;      // for object and package types
  std::string plsType;
  bool defaulted = false;
  std::string defaultText;
};

struct Subprogram {
  std::string name;
  bool isFunction = false;
  std::vector<Argument> args;
  Argument result;  // functions: the RETURN type
  int line = 0;
};

struct TriggerInfo {
  std::string timing;  // BEFORE, AFTER, INSTEAD OF
  std::string event;   // INSERT OR UPDATE OR DELETE
  std::string columns;  // UPDATE OF a, b
  std::vector<std::string> table;
  std::string referencing;
  bool forEachRow = false;
  std::string when;
  std::string description;  // header text from the name on
  std::string body;         // DECLARE/BEGIN ... END;
};

struct UnitInfo {
  std::string type;  // PROCEDURE, FUNCTION, PACKAGE, PACKAGE BODY, TYPE, TYPE BODY, TRIGGER
  std::vector<std::string> name;  // [owner,] name
  std::vector<Subprogram> subprograms;
  TriggerInfo trigger;
  std::vector<std::vector<std::string>> references;  // dotted names used in the body
  std::vector<CompileError> errors;
};

// `source` starts at the kind word (PROCEDURE ..., PACKAGE BODY ...).
UnitInfo analyze(std::string_view source);

// The source as ALL_SOURCE keeps it: one entry per line, each ending with
// its LF except the last; CR before LF dropped, trailing blank lines gone.
// A script's "/" line sent with the unit stays: it is a compile error.
std::vector<std::string> sourceLines(std::string_view source);
std::string normalizedSource(std::string_view source);

// The error of a symbol after the unit's end: a "/" line, or the next
// unit of a text that holds two.
std::string trailingSymbolError(const std::string& symbol);

}  // namespace tarvik::server::plsql
