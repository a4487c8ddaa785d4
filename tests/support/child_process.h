#pragma once
// Runs a piece of a test in a child process, so a crash or a hang there
// fails that test instead of ending the whole test program.

#include <chrono>
#include <functional>
#include <string>

namespace tarvik::test {

struct ChildOutcome {
  std::string output;     // what the body returned
  std::string ending;     // "" when the child returned normally; else how it ended
};

// Forks; the child runs `body` and hands back its result. Meant for the
// test's own thread with no other threads at work in the server.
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

}  // namespace tarvik::test
