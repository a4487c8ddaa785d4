#pragma once
// A file beside the database mapped into every process that opens it (the
// session registry, the lock file): made when missing, laid out afresh
// when it does not hold the layout its user expects.

#include <sys/file.h>

#include <cerrno>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

namespace tarvik::server {

// `<canonical database path><suffix>`.
std::string besideDatabase(const std::string& databasePath, const char* suffix);

class MappedFile {
 public:
  // Opens `path` (owner-only: it holds statement texts and keys), makes it
  // at least `size` bytes and maps its first `size` bytes shared. Under the
  // file's lock, `init` lays the mapping out when `valid` finds it is not
  // its layout. ORA-01034 when the file cannot be had.
  MappedFile(const std::string& path, size_t size, const std::function<bool(void*)>& valid,
             const std::function<void(void* base, int fd)>& init);
  ~MappedFile();
  MappedFile(const MappedFile&) = delete;
  MappedFile& operator=(const MappedFile&) = delete;

  void* base() const { return base_; }
  int fd() const { return fd_; }

  // A lock on the file, between processes and between this process's
  // threads: flock alone lets every thread that shares the descriptor in.
  class FileLock {
   public:
    explicit FileLock(MappedFile& f) : threads_(f.threads_), fd_(f.fd_) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
    ~FileLock() { flock(fd_, LOCK_UN); }
    FileLock(const FileLock&) = delete;
    FileLock& operator=(const FileLock&) = delete;

   private:
    std::lock_guard<std::mutex> threads_;
    int fd_;
  };

 private:
  std::mutex threads_;
  int fd_ = -1;
  void* base_ = nullptr;
  size_t size_ = 0;
};

// The one object of the process for a file, shared while anyone holds it.
template <typename T>
class OnePerFile {
 public:
  std::shared_ptr<T> get(const std::string& path, const std::function<std::shared_ptr<T>()>& make) {
    std::lock_guard<std::mutex> g(mutex_);
    if (auto it = open_.find(path); it != open_.end())
      if (auto r = it->second.lock()) return r;
    if (!make) return nullptr;
    auto r = make();
    open_[path] = r;
    return r;
  }

  // The process's object for the file, else one `open` makes when the file
  // exists: nothing is made beside a database that has none.
  std::shared_ptr<T> find(const std::string& path, const std::function<std::shared_ptr<T>()>& open) {
    if (auto r = get(path, nullptr)) return r;
    if (!std::filesystem::exists(path)) return nullptr;
    return open();
  }

 private:
  std::mutex mutex_;
  std::map<std::string, std::weak_ptr<T>> open_;
};

}  // namespace tarvik::server
