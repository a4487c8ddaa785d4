#pragma once
// Oracle datetime masks (TO_CHAR / TO_DATE / TO_TIMESTAMP[_TZ]): elements
// are case-insensitive; the case of MON, MONTH, DAY, DY, AM and AD in the
// mask sets the case of the names written.

#include <string>
#include <string_view>
#include <vector>

#include "server/values/datetime.h"

namespace tarvik::server::values {

enum class El {
  Literal, FM, FX,
  SYYYY, YYYY, YYY, YY, Y, IYYY, IYY, IY, RRRR, RR, CC, SCC,
  MM, MON, MONTH, RM,
  DDD, DD, D, DY, DAY,
  HH, HH12, HH24, MI, SS, SSSSS, FF,
  AM, AMDOT, AD, ADDOT,
  TZH, TZM, TZR, TZD,
  J, Q, WW, W, IW, X,
  Suffix  // TH, SP, SPTH or THSP after a number
};

struct MaskToken {
  El el = El::Literal;
  std::string text;  // as written in the mask (the literal's characters for Literal)
  bool quoted = false;
  int ffDigits = 0;  // FF1..FF9; 0 for FF
};

// Fails with ORA-01821 for an element it does not know.
std::vector<MaskToken> tokenizeDateMask(std::string_view mask);

// FF needs a timestamp, TZH/TZM/TZR/TZD one with a time zone (ORA-01821).
std::string formatDateTime(const DateTime& dt, std::string_view mask);

// Reads text by the mask into a value of `target` kind, with Oracle's
// defaults (current year and month, day 1, midnight) and its errors.
DateTime parseDateTime(std::string_view text, std::string_view mask, DateKind target);

// Case-insensitive English names, for NEXT_DAY and TRUNC.
int weekdayFromName(std::string_view name);  // 0 = Sunday, -1 when unknown

}  // namespace tarvik::server::values
