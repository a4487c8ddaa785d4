#pragma once
// Runs a piece of a test in a child process, so a crash or a hang there
// fails that test instead of ending the whole test program.

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include <sys/types.h>

namespace tarvik::test {

struct ChildOutcome {
  std::string output;     // what the body returned
  std::string ending;     // "" when the child returned normally; else how it ended
};

// Forks; the child runs `body` and hands back its result. Only for a
// process with no other threads inside the server (no live instance: its
// checkpoint thread may hold a lock of SQLite's or the allocator's at the
// fork, and the child then hangs at its first call). Otherwise use a
// ChildEntry, which execs.
ChildOutcome runInChild(const std::function<std::string()>& body, std::chrono::milliseconds timeout);

}  // namespace tarvik::test

namespace tarvik::test {

// A body a test starts as a fresh process image: the test runs its own
// executable with TARVIK_CHILD_ENTRY=<name>, and the shared main runs that
// body instead of the tests.
struct ChildEntry {
  ChildEntry(const char* name, void (*body)());
};

// The named body when TARVIK_CHILD_ENTRY asks for one, else null.
void (*requestedChildEntry())();

using ChildEnvironment = std::vector<std::pair<std::string, std::string>>;

// Starts this executable again as the child entry `name`, with `env` added
// to its environment and its standard output on `output` (when >= 0).
// Everything is made before the fork, so the child calls nothing but
// dup2 and execve before its new image: safe beside the threads of a live
// instance. Its pid.
pid_t startChildEntry(const std::string& name, const ChildEnvironment& env, int output = -1);

// The same, waiting for it to end up to `timeout`; its standard output is
// the outcome's output.
ChildOutcome runChildEntry(const std::string& name, const ChildEnvironment& env, std::chrono::milliseconds timeout);

}  // namespace tarvik::test
