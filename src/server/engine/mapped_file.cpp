#include "server/engine/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "server/api.h"

namespace tarvik::server {

std::string besideDatabase(const std::string& databasePath, const char* suffix) {
  return std::filesystem::weakly_canonical(std::filesystem::path(databasePath)).string() + suffix;
}

MappedFile::MappedFile(const std::string& path, size_t size, const std::function<bool(void*)>& valid,
                       const std::function<void(void*, int)>& init)
    : size_(size) {
  fd_ = ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
  if (fd_ < 0) throw OraError(1034, "ORACLE not available");
  bool mapped = false;
  {
    FileLock lock(*this);
    struct stat st {};
    if (fstat(fd_, &st) == 0 &&
        (static_cast<size_t>(st.st_size) >= size || ftruncate(fd_, static_cast<off_t>(size)) == 0)) {
      base_ = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd_, 0);
      mapped = base_ != MAP_FAILED;
      if (mapped && !valid(base_)) {
        try {
          init(base_, fd_);
        } catch (...) {
          munmap(base_, size);
          mapped = false;
        }
      }
    }
  }
  if (!mapped) {
    ::close(fd_);
    throw OraError(1034, "ORACLE not available");
  }
}

MappedFile::~MappedFile() {
  munmap(base_, size_);
  ::close(fd_);
}

}  // namespace tarvik::server
