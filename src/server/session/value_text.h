#pragma once
// Text forms of numbers the engine needs without the SQL function library.

#include <string>

namespace tarvik::server {
// "3.5", "-0.5", "10": the form of numbers in Value.
std::string decimalText(double v);
// Oracle's TM9 form: "3.5", "-.5", "10".
std::string oracleNumberText(double v);
}  // namespace tarvik::server
