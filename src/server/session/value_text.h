#pragma once
// Text forms of numbers read from cells.

#include <optional>
#include <string>

namespace tarvik::server {
// "3.5", "-0.5", "10": the form of numbers in Value.
std::string decimalText(double v);
// Oracle's TM9 form: "3.5", "-.5", "10".
std::string oracleNumberText(double v);
// A stored text that is a whole number ("999999999999999999999999999",
// "-00012") in its canonical form, exact whatever its size (up to 38
// digits); nothing for any other text.
std::optional<std::string> exactIntegerText(const std::string& s);
}  // namespace tarvik::server
