#pragma once
// "[owner.]name" as a package call's argument names an object in it.

#include <optional>
#include <string>

namespace tarvik::server::packages {

struct DottedName {
  std::string owner;  // empty when the text names no owner
  std::string name;
};

// One part, trimmed: "quoted" as written, plain upper-cased; nullopt when
// it is no such part (see below).
std::optional<std::string> namePartOf(std::string part, size_t maxChars);

// Split at the dots outside quotes, each part trimmed: "quoted" as written,
// plain upper-cased. No name (nullopt) for unbalanced quotes, more than two
// parts, an empty part, a plain part that is not a letter followed by
// letters, digits, _, $ or #, or a part longer than maxChars (0: no limit).
std::optional<DottedName> splitDottedName(const std::string& text, size_t maxChars);

}  // namespace tarvik::server::packages
