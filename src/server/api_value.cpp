#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "server/api.h"

namespace tarvik::server {

namespace {
std::string formatCode(int code) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "ORA-%05d: ", code);
  return buf;
}
}  // namespace

OraError::OraError(int code, std::string message)
    : code_(code), message_(std::move(message)), full_(formatCode(code) + message_) {}

Value Value::number(double d) {
  if (!std::isfinite(d)) return Value(Kind::Number, d > 0 ? "~" : (d < 0 ? "-~" : "0"));
  if (d == std::floor(d) && std::fabs(d) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    std::string s = buf;
    if (s == "-0") s = "0";
    return Value(Kind::Number, s);
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s = buf;
  if (s.find('e') != std::string::npos) return Value(Kind::Number, s);
  return Value(Kind::Number, s);
}

double Value::toDouble() const {
  if (data_.empty()) return 0.0;
  return std::strtod(data_.c_str(), nullptr);
}

namespace {
class SharedCursor : public Cursor {
 public:
  explicit SharedCursor(std::shared_ptr<Cursor> rows) : rows_(std::move(rows)) {}
  StatementKind kind() const override { return rows_->kind(); }
  const std::vector<ColumnDesc>& columns() const override { return rows_->columns(); }
  bool fetch(std::vector<Value>& row) override { return rows_->fetch(row); }
  std::string rowid() const override { return rows_->rowid(); }
  const std::optional<UpdatableSource>& source() const override { return rows_->source(); }
  int64_t rowsAffected() const override { return rows_->rowsAffected(); }
  void close() override { rows_->close(); }

 private:
  std::shared_ptr<Cursor> rows_;
};
}  // namespace

std::unique_ptr<Cursor> sharedCursor(std::shared_ptr<Cursor> rows) { return std::make_unique<SharedCursor>(std::move(rows)); }

}  // namespace tarvik::server
