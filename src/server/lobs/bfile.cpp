// BFILEs: locators to files in the folders that directory objects name,
// read by the server as the session's user.

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "server/api.h"
#include "server/engine/sqlite_util.h"
#include "server/lobs/lobs.h"
#include "server/security/privileges.h"

namespace tarvik::server::lobs {

namespace {

namespace fs = std::filesystem;

std::string quoted(const std::string& s) {
  std::string out = "'";
  for (char c : s) {
    out += c;
    if (c == '\'') out += '\'';
  }
  return out + "'";
}

// A quoted text at `i`, its quotes undoubled; i moves past it.
std::optional<std::string> readQuoted(std::string_view t, size_t& i) {
  if (i >= t.size() || t[i] != '\'') return std::nullopt;
  std::string out;
  for (++i; i < t.size(); ++i) {
    if (t[i] != '\'') {
      out += t[i];
      continue;
    }
    if (i + 1 < t.size() && t[i + 1] == '\'') {
      out += '\'';
      ++i;
      continue;
    }
    ++i;
    return out;
  }
  return std::nullopt;
}

[[noreturn]] void noDirectory(const char* operation) {
  throw OraError(22285, std::string("non-existent directory or file for ") + operation + " operation");
}

[[noreturn]] void openFailed(const std::string& reason) {
  throw OraError(22288, "file or LOB operation FILEOPEN failed\n" + reason);
}

// A file name never leads out of its directory's folder.
fs::path filePath(sqlite3* db, const std::string& user, const BFileLocator& l) {
  fs::path folder = directoryFolder(db, user, l.directory);
  const fs::path name(l.fileName);
  if (l.fileName.empty() || name.is_absolute()) openFailed("invalid file name");
  for (const auto& part : name)
    if (part == "..") openFailed("invalid file name");
  return folder / name;
}

}  // namespace

std::string formatLocator(const BFileLocator& l) {
  return "bfilename(" + quoted(l.directory) + ", " + quoted(l.fileName) + ")";
}

std::optional<BFileLocator> parseLocator(std::string_view t) {
  constexpr std::string_view head = "bfilename(";
  if (t.substr(0, head.size()) != head) return std::nullopt;
  size_t i = head.size();
  BFileLocator l;
  auto dir = readQuoted(t, i);
  if (!dir || t.substr(i, 2) != ", ") return std::nullopt;
  i += 2;
  auto file = readQuoted(t, i);
  if (!file || i + 1 != t.size() || t[i] != ')') return std::nullopt;
  l.directory = *dir;
  l.fileName = *file;
  return l;
}

std::string directoryFolder(sqlite3* db, const std::string& user, const std::string& directory) {
  Stmt st(db, "SELECT directory_path FROM dd_directory WHERE directory_name = ?1");
  st.bind(1, directory);
  if (!st.step()) noDirectory("FILEOPEN");
  if (user != "SYS" && !security::privilegesOf(db, user)->hasOn("SYS", directory, "READ")) noDirectory("FILEOPEN");
  fs::path folder(st.getText(0));
  if (folder.is_relative()) folder = fs::path(oracleHome()) / folder;
  return folder.string();
}

std::string readBFile(sqlite3* db, const std::string& user, const BFileLocator& l, int64_t offset, int64_t amount) {
  const fs::path path = filePath(db, user, l);
  std::ifstream in(path, std::ios::binary);
  if (!in) openFailed(std::strerror(errno));
  std::error_code ec;
  const auto size = static_cast<int64_t>(fs::file_size(path, ec));
  if (ec) openFailed(ec.message());
  const int64_t from = offset < 1 ? 0 : offset - 1;
  if (from >= size) return {};
  const int64_t n = amount < 0 ? size - from : std::min(amount, size - from);
  std::string bytes(static_cast<size_t>(n), '\0');
  in.seekg(from);
  in.read(bytes.data(), n);
  if (in.gcount() != n) openFailed("the file could not be read whole");
  return bytes;
}

int64_t bfileLength(sqlite3* db, const std::string& user, const BFileLocator& l) {
  const fs::path path = filePath(db, user, l);
  std::error_code ec;
  const auto size = fs::file_size(path, ec);
  if (ec) openFailed(ec.message());
  return static_cast<int64_t>(size);
}

bool bfileExists(sqlite3* db, const std::string& user, const BFileLocator& l) {
  std::error_code ec;
  return fs::is_regular_file(filePath(db, user, l), ec);
}

}  // namespace tarvik::server::lobs
