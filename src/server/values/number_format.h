#pragma once
// TO_CHAR(number, mask) and TO_NUMBER(text, mask) with the common number
// masks: 9 0 , . G D $ S MI PR B FM EEEE X TM.

#include <string>
#include <string_view>

#include "server/values/number.h"

namespace tarvik::server::values {

// Fails with ORA-01481 for a mask it does not understand.
std::string formatNumber(const Number& n, std::string_view mask);
// Fails with ORA-01722 when the text does not fit the mask.
Number parseNumberWithMask(std::string_view text, std::string_view mask);

}  // namespace tarvik::server::values
