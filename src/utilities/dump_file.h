#pragma once
// The dump file exp writes and imp reads. Layout (all integers little
// endian):
//
//   magic     "TVKDUMP\n" (8 bytes)
//   version   u32, currently 1
//   records   u8 kind, u32 payload length, payload
//   trailer   record 'Z' whose payload is u64 record count and u32 CRC-32
//             of every byte before the trailer
//
// A payload is a list of fields, each u32 length then bytes. Record kinds:
//   'H' header: key=value fields (created by, mode, date)
//   'S' schema section: owner
//   'D' statement: category, owner, object name, SQL text
//   'T' table data: owner, table, then column names
//   'R' row: per column one byte of server::Value::Kind, then the payload
//   'E' end of the table's rows
// imp checks the magic, the version and the checksum before it runs
// anything, so a damaged or cut dump changes nothing.

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "utilities/server_types.h"

namespace tarvik::utilities {

constexpr uint32_t kDumpVersion = 1;

uint32_t Crc32(uint32_t crc, const void* data, size_t size);

struct DumpRecord {
  char kind = 0;
  std::vector<std::string> fields;
  std::vector<Value> values;  // 'R' only
};

class DumpWriter {
 public:
  // Throws std::runtime_error when the file cannot be created.
  explicit DumpWriter(const std::string& path);
  ~DumpWriter();
  void Write(char kind, const std::vector<std::string>& fields);
  void WriteRow(const std::vector<Value>& row);
  // Writes the trailer and closes; throws on a write failure.
  void Finish();

 private:
  void put(const std::string& bytes);
  void record(char kind, const std::string& payload);
  std::FILE* file_ = nullptr;
  uint32_t crc_ = 0;
  uint64_t records_ = 0;
  std::string buffer_;
  std::string payload_;
};

// Why a dump cannot be read, as imp reports it.
enum class DumpProblem { None, NotADump, Truncated, Damaged, CannotOpen };

class DumpReader {
 public:
  explicit DumpReader(const std::string& path);
  ~DumpReader();
  // Reads the whole file once and checks it; None when it may be used.
  DumpProblem Verify();
  // After Verify: the records one by one; false after the last.
  bool Next(DumpRecord& record);

 private:
  bool read(void* to, size_t n);
  std::FILE* file_ = nullptr;
  uint64_t records_ = 0;
  uint64_t seen_ = 0;
  std::string payload_;
};

}  // namespace tarvik::utilities
