#include "server/values/date_format.h"
#include "server/values/failure.h"
#include "server/values/oracle_functions.h"

namespace tarvik::server {

std::string formatDate(const std::string& iso, const std::string& mask) {
  const auto dt = values::parseStored(iso);
  if (!dt) values::fail("ORA-01858: a non-numeric character was found where a numeric was expected");
  return values::formatDateTime(*dt, mask);
}

std::optional<std::string> parseDate(const std::string& text, const std::string& mask, std::string* error) {
  try {
    values::DateKind kind = values::DateKind::Date;
    for (const values::MaskToken& t : values::tokenizeDateMask(mask)) {
      if (t.el == values::El::FF && kind == values::DateKind::Date) kind = values::DateKind::Timestamp;
      if (t.el == values::El::TZH || t.el == values::El::TZM || t.el == values::El::TZR || t.el == values::El::TZD)
        kind = values::DateKind::TimestampTz;
    }
    return values::toStored(values::parseDateTime(text, mask, kind));
  } catch (const values::OraFailure& e) {
    if (error) *error = e.what();
    return std::nullopt;
  }
}

}  // namespace tarvik::server
