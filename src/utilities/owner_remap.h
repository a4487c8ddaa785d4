#pragma once
// Moving a statement from one owner to another: every qualifier naming the
// old owner ("SCOTT".X or SCOTT.X, in any case) outside literals and
// comments names the new one.

#include <string>

namespace tarvik::utilities {

std::string RemapOwner(const std::string& sql, const std::string& from, const std::string& to);

}  // namespace tarvik::utilities
