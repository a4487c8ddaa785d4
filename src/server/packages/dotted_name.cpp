#include "server/packages/dotted_name.h"

#include <cctype>
#include <vector>

namespace tarvik::server::packages {

std::optional<std::string> namePartOf(std::string p, size_t maxChars) {
  while (!p.empty() && std::isspace(static_cast<unsigned char>(p.front()))) p.erase(p.begin());
  while (!p.empty() && std::isspace(static_cast<unsigned char>(p.back()))) p.pop_back();
  if (p.size() >= 2 && p.front() == '"' && p.back() == '"') {
    std::string inner = p.substr(1, p.size() - 2);
    if (inner.empty() || (maxChars && inner.size() > maxChars) || inner.find('"') != std::string::npos)
      return std::nullopt;
    return inner;
  }
  if (p.empty() || (maxChars && p.size() > maxChars) || !std::isalpha(static_cast<unsigned char>(p[0])))
    return std::nullopt;
  for (char& c : p) {
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '$' && c != '#') return std::nullopt;
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  }
  return p;
}

std::optional<DottedName> splitDottedName(const std::string& text, size_t maxChars) {
  std::vector<std::string> parts;
  std::string cur;
  bool quoted = false;
  for (char c : text) {
    if (c == '"') quoted = !quoted;
    if (c == '.' && !quoted) {
      parts.push_back(cur);
      cur.clear();
    } else {
      cur += c;
    }
  }
  parts.push_back(cur);
  if (quoted || parts.size() > 2) return std::nullopt;
  DottedName n;
  auto name = namePartOf(parts.back(), maxChars);
  if (!name) return std::nullopt;
  n.name = *name;
  if (parts.size() == 2) {
    auto owner = namePartOf(parts[0], maxChars);
    if (!owner) return std::nullopt;
    n.owner = *owner;
  }
  return n;
}

}  // namespace tarvik::server::packages
