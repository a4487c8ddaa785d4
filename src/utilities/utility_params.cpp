#include "utilities/utility_params.h"

#include <algorithm>
#include <cctype>
#include <fstream>
#include <sstream>

namespace tarvik::utilities {

namespace {

bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

std::string Upper(std::string s) {
  for (auto& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

std::string Trim(const std::string& s) {
  size_t a = 0, b = s.size();
  while (a < b && IsBlank(s[a])) ++a;
  while (b > a && IsBlank(s[b - 1])) --b;
  return s.substr(a, b - a);
}

std::string Unquote(const std::string& s) {
  if (s.size() >= 2 && (s.front() == '"' || s.front() == '\'') && s.back() == s.front()) return s.substr(1, s.size() - 2);
  return s;
}

}  // namespace

bool ParseParameterText(const std::string& text, std::vector<ParamItem>& out, std::string* error) {
  size_t i = 0;
  const size_t n = text.size();
  while (i < n) {
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n) break;
    const size_t keyStart = i;
    while (i < n && text[i] != '=' && !IsBlank(text[i])) ++i;
    ParamItem item;
    item.key = Upper(text.substr(keyStart, i - keyStart));
    while (i < n && IsBlank(text[i])) ++i;
    if (i >= n || text[i] != '=') {
      // A bare word (a logon without USERID=) is the USERID.
      item.values.push_back(Unquote(text.substr(keyStart, i - keyStart)));
      item.key = "USERID";
      out.push_back(std::move(item));
      continue;
    }
    ++i;
    while (i < n && IsBlank(text[i])) ++i;
    if (i < n && (text[i] == '"' || text[i] == '\'')) {
      const char q = text[i];
      const size_t close = text.find(q, i + 1);
      if (close == std::string::npos) {
        if (error) *error = "LRM-00116: syntax error at '" + item.key + "' following '='";
        return false;
      }
      item.values.push_back(text.substr(i + 1, close - i - 1));
      i = close + 1;
    } else if (i < n && text[i] == '(') {
      const size_t close = text.find(')', i + 1);
      if (close == std::string::npos) {
        if (error) *error = "LRM-00116: syntax error at '" + item.key + "' following '='";
        return false;
      }
      std::stringstream list(text.substr(i + 1, close - i - 1));
      std::string part;
      while (std::getline(list, part, ',')) {
        part = Unquote(Trim(part));
        if (!part.empty()) item.values.push_back(part);
      }
      i = close + 1;
    } else {
      const size_t start = i;
      while (i < n && !IsBlank(text[i])) ++i;
      item.values.push_back(text.substr(start, i - start));
    }
    out.push_back(std::move(item));
  }
  return true;
}

bool UtilityParams::take(const std::vector<ParamItem>& items, std::string* error) {
  for (const auto& item : items) {
    if (item.key == "PARFILE") {
      const std::string path = item.values.empty() ? std::string() : item.values.front();
      std::ifstream in(path, std::ios::binary);
      if (!in) {
        if (error) *error = "LRM-00109: could not open parameter file '" + path + "'";
        return false;
      }
      std::stringstream all;
      all << in.rdbuf();
      std::vector<ParamItem> inner;
      if (!ParseParameterText(all.str(), inner, error)) return false;
      if (!take(inner, error)) return false;
      continue;
    }
    if (item.key != "USERID" && item.key != "HELP" && std::find(known_.begin(), known_.end(), item.key) == known_.end()) {
      if (error) *error = "LRM-00101: unknown parameter name '" + item.key + "'";
      return false;
    }
    values_[item.key] = item.values;
  }
  return true;
}

bool UtilityParams::Load(int argc, char** argv, std::string* error) {
  std::string line;
  for (int i = 1; i < argc; ++i) line += std::string(i > 1 ? " " : "") + argv[i];
  std::vector<ParamItem> items;
  if (!ParseParameterText(line, items, error)) return false;
  return take(items, error);
}

std::string UtilityParams::Get(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  return it == values_.end() || it->second.empty() ? fallback : it->second.front();
}

std::vector<std::string> UtilityParams::List(const std::string& key) const {
  auto it = values_.find(key);
  if (it == values_.end()) return {};
  std::vector<std::string> out;
  // A bare value may still hold commas: "FROMUSER=SCOTT,HR".
  for (const auto& v : it->second) {
    std::stringstream parts(v);
    std::string part;
    while (std::getline(parts, part, ',')) {
      part = Trim(part);
      if (!part.empty()) out.push_back(part);
    }
  }
  return out;
}

bool UtilityParams::Flag(const std::string& key, bool fallback) const {
  const std::string v = Upper(Get(key));
  if (v == "Y" || v == "YES") return true;
  if (v == "N" || v == "NO") return false;
  return fallback;
}

long UtilityParams::Number(const std::string& key, long fallback) const {
  const std::string v = Get(key);
  if (v.empty()) return fallback;
  try {
    return std::stol(v);
  } catch (...) {
    return fallback;
  }
}

Logon ParseUserId(const std::string& userid) {
  Logon l;
  std::string rest = userid;
  const size_t at = rest.rfind('@');
  if (at != std::string::npos) {
    l.alias = rest.substr(at + 1);
    rest = rest.substr(0, at);
  }
  const size_t slash = rest.find('/');
  l.user = slash == std::string::npos ? rest : rest.substr(0, slash);
  if (slash != std::string::npos) l.password = rest.substr(slash + 1);
  return l;
}

}  // namespace tarvik::utilities
