#include "support/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <exception>
#include <filesystem>
#include <map>
#include <string>

namespace tarvik::test {

namespace {

[[noreturn]] void childMain(int fd, const std::function<std::string()>& body) {
  std::string out;
  int code = 0;
  try {
    out = body();
  } catch (const std::exception& e) {
    out = std::string("exception: ") + e.what();
    code = 3;
  } catch (...) {
    out = "exception";
    code = 3;
  }
  for (size_t at = 0; at < out.size();) {
    ssize_t n = write(fd, out.data() + at, out.size() - at);
    if (n <= 0) break;
    at += static_cast<size_t>(n);
  }
  _exit(code);
}

// Reads the child's output until it closes it or the time is up, then
// reaps it (killed when the time ran out).
ChildOutcome collect(pid_t pid, int fd, std::chrono::milliseconds timeout) {
  ChildOutcome r;
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  bool timedOut = false;
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) {
      timedOut = true;
      break;
    }
    pollfd p{fd, POLLIN, 0};
    if (poll(&p, 1, static_cast<int>(left.count())) <= 0) continue;
    char buf[4096];
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) break;
    r.output.append(buf, static_cast<size_t>(n));
  }
  close(fd);
  if (timedOut) kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  if (timedOut) r.ending = "timed out";
  else if (WIFSIGNALED(status)) r.ending = std::string("killed by ") + strsignal(WTERMSIG(status));
  else if (WEXITSTATUS(status) != 0) r.ending = "exit code " + std::to_string(WEXITSTATUS(status));
  return r;
}

}  // namespace

ChildOutcome runInChild(const std::function<std::string()>& body, std::chrono::milliseconds timeout) {
  int fds[2];
  if (pipe(fds) != 0) return {"", "pipe failed"};
  pid_t pid = fork();
  if (pid < 0) return {"", "fork failed"};
  if (pid == 0) {
    close(fds[0]);
    childMain(fds[1], body);
  }
  close(fds[1]);
  return collect(pid, fds[0], timeout);
}

pid_t startChildEntry(const std::string& name, const ChildEnvironment& env, int output) {
  const std::string exe = std::filesystem::read_symlink("/proc/self/exe").string();
  std::vector<std::string> vars;
  for (char** e = environ; *e; ++e) {
    const std::string var = *e;
    const std::string key = var.substr(0, var.find('='));
    bool replaced = key == "TARVIK_CHILD_ENTRY";
    for (const auto& [k, v] : env) replaced = replaced || key == k;
    if (!replaced) vars.push_back(var);
  }
  vars.push_back("TARVIK_CHILD_ENTRY=" + name);
  for (const auto& [k, v] : env) vars.push_back(k + "=" + v);
  std::vector<char*> envp;
  for (std::string& v : vars) envp.push_back(v.data());
  envp.push_back(nullptr);
  std::string arg0 = exe;
  char* argv[] = {arg0.data(), nullptr};
  const pid_t pid = fork();
  if (pid == 0) {
    if (output >= 0) dup2(output, STDOUT_FILENO);
    execve(exe.c_str(), argv, envp.data());
    _exit(127);
  }
  return pid;
}

ChildOutcome runChildEntry(const std::string& name, const ChildEnvironment& env, std::chrono::milliseconds timeout) {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) return {"", "pipe failed"};
  const pid_t pid = startChildEntry(name, env, fds[1]);
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return {"", "fork failed"};
  }
  return collect(pid, fds[0], timeout);
}

}  // namespace tarvik::test

namespace tarvik::test {

namespace {
std::map<std::string, void (*)()>& childEntries() {
  static std::map<std::string, void (*)()> entries;
  return entries;
}
}  // namespace

ChildEntry::ChildEntry(const char* name, void (*body)()) { childEntries()[name] = body; }

void (*requestedChildEntry())() {
  const char* name = std::getenv("TARVIK_CHILD_ENTRY");
  if (!name) return nullptr;
  auto it = childEntries().find(name);
  return it == childEntries().end() ? nullptr : it->second;
}

}  // namespace tarvik::test
