#pragma once
// The parameters of exp and imp: KEY=value items from the command line and
// from a PARFILE, checked against the program's own keys.

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tarvik::utilities {

// Items separated by blanks, CR and LF: KEY=value where the value is
// "quoted" or 'quoted' (no escapes), a (list, of, items) or bare.
// Keys come back upper case; a list gives several values.
struct ParamItem {
  std::string key;
  std::vector<std::string> values;
};
// False with *error set for a value whose quote or parenthesis never closes.
bool ParseParameterText(const std::string& text, std::vector<ParamItem>& out, std::string* error);

class UtilityParams {
 public:
  // `known` are the program's keys (PARFILE, USERID and HELP are always known).
  explicit UtilityParams(std::vector<std::string> known) : known_(std::move(known)) {}
  // Reads the command line and any PARFILE it names. On failure *error
  // holds the lines to print ("LRM-00101: unknown parameter name 'XYZ'").
  bool Load(int argc, char** argv, std::string* error);

  bool Has(const std::string& key) const { return values_.count(key) > 0; }
  std::string Get(const std::string& key, const std::string& fallback = std::string()) const;
  std::vector<std::string> List(const std::string& key) const;
  // Y/N keys; anything else but N/Y is the fallback.
  bool Flag(const std::string& key, bool fallback) const;
  long Number(const std::string& key, long fallback) const;

 private:
  bool take(const std::vector<ParamItem>& items, std::string* error);
  std::vector<std::string> known_;
  std::map<std::string, std::vector<std::string>> values_;
};

// "user/password@alias" cut into its parts.
struct Logon {
  std::string user, password, alias;
};
Logon ParseUserId(const std::string& userid);

}  // namespace tarvik::utilities
