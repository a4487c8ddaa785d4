#include "server/engine/command_types.h"

#include <cctype>
#include <string>
#include <vector>

namespace tarvik::server {

namespace {

struct Command {
  const char* words;
  int number;
};

// Longer forms before the shorter ones they begin with.
constexpr Command kCommands[] = {
    {"SELECT", 3}, {"WITH", 3}, {"INSERT", 2}, {"UPDATE", 6}, {"DELETE", 7}, {"MERGE", 189},
    {"BEGIN", 47}, {"DECLARE", 47}, {"CALL", 170}, {"LOCK", 26}, {"COMMIT", 44}, {"ROLLBACK", 45},
    {"SAVEPOINT", 46}, {"SET TRANSACTION", 48}, {"SET ROLE", 55}, {"SET CONSTRAINT", 90},
    {"SET CONSTRAINTS", 90}, {"EXPLAIN", 50}, {"RENAME", 28}, {"COMMENT", 29}, {"GRANT", 17},
    {"REVOKE", 18}, {"AUDIT", 30}, {"NOAUDIT", 31}, {"TRUNCATE TABLE", 85}, {"TRUNCATE CLUSTER", 86},
    {"ANALYZE TABLE", 62}, {"ANALYZE INDEX", 63}, {"ANALYZE CLUSTER", 64},
    {"CREATE TABLESPACE", 39}, {"CREATE TABLE", 1}, {"CREATE CLUSTER", 4}, {"CREATE INDEXTYPE", 164},
    {"CREATE INDEX", 9}, {"CREATE SEQUENCE", 13}, {"CREATE SYNONYM", 19}, {"CREATE VIEW", 21},
    {"CREATE PROCEDURE", 24}, {"CREATE DATABASE LINK", 32}, {"CREATE DATABASE", 34},
    {"CREATE ROLLBACK SEGMENT", 36}, {"CREATE USER", 51}, {"CREATE ROLE", 52}, {"CREATE SCHEMA", 56},
    {"CREATE CONTROLFILE", 57}, {"CREATE TRIGGER", 59}, {"CREATE PROFILE", 65},
    {"CREATE MATERIALIZED VIEW LOG", 71}, {"CREATE MATERIALIZED VIEW", 74}, {"CREATE SNAPSHOT LOG", 71},
    {"CREATE SNAPSHOT", 74}, {"CREATE TYPE BODY", 81}, {"CREATE TYPE", 77}, {"CREATE FUNCTION", 91},
    {"CREATE PACKAGE BODY", 97}, {"CREATE PACKAGE", 94}, {"CREATE DIRECTORY", 157}, {"CREATE LIBRARY", 159},
    {"CREATE JAVA", 160}, {"CREATE OPERATOR", 163}, {"CREATE DIMENSION", 174}, {"CREATE CONTEXT", 177},
    {"CREATE OUTLINE", 180},
    {"ALTER CLUSTER", 5}, {"ALTER INDEX", 11}, {"ALTER SEQUENCE", 14}, {"ALTER TABLESPACE", 40},
    {"ALTER TABLE", 15}, {"ALTER PROCEDURE", 25}, {"ALTER DATABASE", 35}, {"ALTER ROLLBACK SEGMENT", 37},
    {"ALTER SESSION", 42}, {"ALTER USER", 43}, {"ALTER SYSTEM", 49}, {"ALTER TRIGGER", 60},
    {"ALTER PROFILE", 67}, {"ALTER RESOURCE COST", 70}, {"ALTER MATERIALIZED VIEW LOG", 72},
    {"ALTER MATERIALIZED VIEW", 75}, {"ALTER SNAPSHOT LOG", 72}, {"ALTER SNAPSHOT", 75}, {"ALTER ROLE", 79},
    {"ALTER TYPE BODY", 82}, {"ALTER TYPE", 80}, {"ALTER VIEW", 88}, {"ALTER FUNCTION", 92},
    {"ALTER PACKAGE BODY", 98}, {"ALTER PACKAGE", 95}, {"ALTER JAVA", 161}, {"ALTER DIMENSION", 175},
    {"ALTER OUTLINE", 179}, {"ALTER OPERATOR", 183},
    {"DROP CLUSTER", 8}, {"DROP INDEXTYPE", 165}, {"DROP INDEX", 10}, {"DROP TABLESPACE", 41},
    {"DROP TABLE", 12}, {"DROP SEQUENCE", 16}, {"DROP SYNONYM", 20}, {"DROP VIEW", 22},
    {"DROP DATABASE LINK", 33}, {"DROP ROLLBACK SEGMENT", 38}, {"DROP USER", 53}, {"DROP ROLE", 54},
    {"DROP TRIGGER", 61}, {"DROP PROFILE", 66}, {"DROP PROCEDURE", 68}, {"DROP MATERIALIZED VIEW LOG", 73},
    {"DROP MATERIALIZED VIEW", 76}, {"DROP SNAPSHOT LOG", 73}, {"DROP SNAPSHOT", 76}, {"DROP TYPE BODY", 83},
    {"DROP TYPE", 78}, {"DROP LIBRARY", 84}, {"DROP FUNCTION", 93}, {"DROP PACKAGE BODY", 99},
    {"DROP PACKAGE", 96}, {"DROP DIRECTORY", 158}, {"DROP JAVA", 162}, {"DROP OPERATOR", 167},
    {"DROP DIMENSION", 176}, {"DROP CONTEXT", 178}, {"DROP OUTLINE", 181},
};

// Words between CREATE (or DROP) and the kind of object they make.
bool modifier(const std::string& word) {
  for (const char* m : {"OR", "REPLACE", "GLOBAL", "TEMPORARY", "UNIQUE", "BITMAP", "PUBLIC", "SHARED", "FORCE",
                        "NOFORCE", "BIGFILE", "SMALLFILE", "UNDO"})
    if (word == m) return true;
  return false;
}

// Skips blanks, comments and the parentheses a query may open with.
size_t skipToWord(std::string_view sql, size_t i) {
  while (i < sql.size()) {
    const char c = sql[i];
    if (std::isspace(static_cast<unsigned char>(c)) || c == '(') {
      ++i;
    } else if (sql.compare(i, 2, "--") == 0) {
      const size_t end = sql.find('\n', i);
      i = end == std::string_view::npos ? sql.size() : end + 1;
    } else if (sql.compare(i, 2, "/*") == 0) {
      const size_t end = sql.find("*/", i + 2);
      i = end == std::string_view::npos ? sql.size() : end + 2;
    } else {
      break;
    }
  }
  return i;
}

// The statement's first words in upper case, modifiers left out.
std::string leadingWords(std::string_view sql) {
  std::string out;
  size_t i = 0;
  for (int taken = 0; taken < 5;) {
    i = skipToWord(sql, i);
    std::string word;
    while (i < sql.size() && (std::isalnum(static_cast<unsigned char>(sql[i])) || sql[i] == '_'))
      word += static_cast<char>(std::toupper(static_cast<unsigned char>(sql[i++])));
    if (word.empty()) break;
    if (taken > 0 && (out.rfind("CREATE", 0) == 0 || out.rfind("DROP", 0) == 0) && modifier(word)) continue;
    if (!out.empty()) out += ' ';
    out += word;
    ++taken;
  }
  return out;
}

}  // namespace

int commandType(std::string_view sql) {
  const std::string words = leadingWords(sql);
  for (const Command& c : kCommands) {
    const std::string_view form(c.words);
    if (words.compare(0, form.size(), form) == 0 && (words.size() == form.size() || words[form.size()] == ' '))
      return c.number;
  }
  return 0;
}

}  // namespace tarvik::server
