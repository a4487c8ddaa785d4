#pragma once
#include <string>
#include <string_view>

namespace tarvik::server {
// Hex SHA-256 digest (lower case).
std::string sha256Hex(std::string_view data);
}  // namespace tarvik::server
