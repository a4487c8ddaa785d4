#include "utilities/dump_file.h"

#include <array>
#include <cstring>
#include <stdexcept>

namespace tarvik::utilities {

namespace {

constexpr char kMagic[8] = {'T', 'V', 'K', 'D', 'U', 'M', 'P', '\n'};
constexpr size_t kFlushAt = 1 << 20;

const std::array<uint32_t, 256>& CrcTable() {
  static const std::array<uint32_t, 256> table = [] {
    std::array<uint32_t, 256> t{};
    for (uint32_t i = 0; i < 256; ++i) {
      uint32_t c = i;
      for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
      t[i] = c;
    }
    return t;
  }();
  return table;
}

void PutU32(std::string& s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

void PutU64(std::string& s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}

uint32_t GetU32(const unsigned char* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

uint64_t GetU64(const unsigned char* p) { return uint64_t(GetU32(p)) | uint64_t(GetU32(p + 4)) << 32; }

void PutField(std::string& s, const std::string& f) {
  PutU32(s, static_cast<uint32_t>(f.size()));
  s += f;
}

// Splits a payload into its fields; false when a length runs past the end.
bool SplitFields(const std::string& payload, std::vector<std::string>& out) {
  out.clear();
  size_t at = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
  while (at < payload.size()) {
    if (payload.size() - at < 4) return false;
    const uint32_t n = GetU32(p + at);
    at += 4;
    if (payload.size() - at < n) return false;
    out.emplace_back(payload, at, n);
    at += n;
  }
  return true;
}

bool SplitRow(const std::string& payload, std::vector<Value>& out) {
  out.clear();
  size_t at = 0;
  const auto* p = reinterpret_cast<const unsigned char*>(payload.data());
  while (at < payload.size()) {
    if (payload.size() - at < 5) return false;
    const auto kind = static_cast<Value::Kind>(p[at]);
    const uint32_t n = GetU32(p + at + 1);
    at += 5;
    if (payload.size() - at < n) return false;
    std::string data(payload, at, n);
    at += n;
    switch (kind) {
      case Value::Kind::Null: out.push_back(Value::null()); break;
      case Value::Kind::Number: out.push_back(Value::number(std::move(data))); break;
      case Value::Kind::Text: out.push_back(Value::text(std::move(data))); break;
      case Value::Kind::Date: out.push_back(Value::date(std::move(data))); break;
      case Value::Kind::Timestamp: out.push_back(Value::timestamp(std::move(data))); break;
      case Value::Kind::Interval: out.push_back(Value::interval(std::move(data))); break;
      case Value::Kind::Binary: out.push_back(Value::binary(std::move(data))); break;
      default: return false;
    }
  }
  return true;
}

}  // namespace

uint32_t Crc32(uint32_t crc, const void* data, size_t size) {
  const auto& t = CrcTable();
  const auto* p = static_cast<const unsigned char*>(data);
  crc = ~crc;
  for (size_t i = 0; i < size; ++i) crc = t[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

DumpWriter::DumpWriter(const std::string& path) {
  file_ = std::fopen(path.c_str(), "wb");
  if (!file_) throw std::runtime_error("unable to create export file " + path + ": " + std::strerror(errno));
  std::string head(kMagic, sizeof kMagic);
  PutU32(head, kDumpVersion);
  put(head);
}

DumpWriter::~DumpWriter() {
  if (file_) std::fclose(file_);
}

void DumpWriter::put(const std::string& bytes) {
  crc_ = Crc32(crc_, bytes.data(), bytes.size());
  buffer_ += bytes;
  if (buffer_.size() >= kFlushAt) {
    if (std::fwrite(buffer_.data(), 1, buffer_.size(), file_) != buffer_.size())
      throw std::runtime_error(std::string("write error on export file: ") + std::strerror(errno));
    buffer_.clear();
  }
}

void DumpWriter::record(char kind, const std::string& payload) {
  std::string head(1, kind);
  PutU32(head, static_cast<uint32_t>(payload.size()));
  put(head);
  put(payload);
  ++records_;
}

void DumpWriter::Write(char kind, const std::vector<std::string>& fields) {
  payload_.clear();
  for (const auto& f : fields) PutField(payload_, f);
  record(kind, payload_);
}

void DumpWriter::WriteRow(const std::vector<Value>& row) {
  payload_.clear();
  for (const auto& v : row) {
    payload_.push_back(static_cast<char>(v.kind()));
    PutField(payload_, v.raw());
  }
  record('R', payload_);
}

void DumpWriter::Finish() {
  std::string trailer;
  PutU64(trailer, records_);
  PutU32(trailer, crc_);
  std::string head(1, 'Z');
  PutU32(head, static_cast<uint32_t>(trailer.size()));
  buffer_ += head + trailer;
  const bool ok = std::fwrite(buffer_.data(), 1, buffer_.size(), file_) == buffer_.size();
  buffer_.clear();
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!ok || !closed) throw std::runtime_error(std::string("write error on export file: ") + std::strerror(errno));
}

DumpReader::DumpReader(const std::string& path) { file_ = std::fopen(path.c_str(), "rb"); }

DumpReader::~DumpReader() {
  if (file_) std::fclose(file_);
}

bool DumpReader::read(void* to, size_t n) { return std::fread(to, 1, n, file_) == n; }

DumpProblem DumpReader::Verify() {
  if (!file_) return DumpProblem::CannotOpen;
  unsigned char head[12];
  if (!read(head, sizeof head)) return DumpProblem::NotADump;
  if (std::memcmp(head, kMagic, sizeof kMagic) != 0 || GetU32(head + 8) != kDumpVersion) return DumpProblem::NotADump;
  uint32_t crc = Crc32(0, head, sizeof head);
  uint64_t count = 0;
  std::fseek(file_, 0, SEEK_END);
  const long size = std::ftell(file_);
  std::fseek(file_, sizeof head, SEEK_SET);
  std::string payload;
  for (;;) {
    unsigned char rh[5];
    if (!read(rh, sizeof rh)) return DumpProblem::Truncated;
    const uint32_t n = GetU32(rh + 1);
    // A damaged length must not make us allocate what the file cannot hold.
    if (static_cast<long>(n) > size - std::ftell(file_)) return DumpProblem::Truncated;
    if (rh[0] == 'Z') {
      unsigned char tr[12];
      if (n != sizeof tr || !read(tr, sizeof tr)) return DumpProblem::Truncated;
      if (GetU64(tr) != count || GetU32(tr + 8) != crc) return DumpProblem::Damaged;
      if (std::fgetc(file_) != EOF) return DumpProblem::Damaged;
      break;
    }
    payload.resize(n);
    if (!read(payload.data(), n)) return DumpProblem::Truncated;
    crc = Crc32(crc, rh, sizeof rh);
    crc = Crc32(crc, payload.data(), n);
    ++count;
  }
  records_ = count;
  seen_ = 0;
  std::fseek(file_, 12, SEEK_SET);
  return DumpProblem::None;
}

bool DumpReader::Next(DumpRecord& r) {
  if (seen_ >= records_) return false;
  unsigned char rh[5];
  if (!read(rh, sizeof rh)) return false;
  payload_.resize(GetU32(rh + 1));
  if (!read(payload_.data(), payload_.size())) return false;
  ++seen_;
  r.kind = static_cast<char>(rh[0]);
  if (r.kind == 'R') return SplitRow(payload_, r.values);
  return SplitFields(payload_, r.fields);
}

}  // namespace tarvik::utilities
