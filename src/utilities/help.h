#pragma once
// HELP=Y and --help of exp and imp: the parameters each program takes, laid
// out as keyword, description and default.

#include <string>

namespace tarvik::utilities {

class UtilityOutput;
class UtilityParams;

// True when the command line holds --help, or the parameters read HELP=Y
// (any case).
bool AskedForHelp(int argc, char** argv, const UtilityParams* params = nullptr);

// The parameter lists of exp and imp.
std::string ExportHelp();
std::string ImportHelp();
// Prints a list under the release line of "Export" or "Import" and ends as
// a successful run does; returns the exit status.
int PrintHelp(UtilityOutput& out, const std::string& utility, const std::string& text);

}  // namespace tarvik::utilities
