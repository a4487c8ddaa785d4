#pragma once
// The server's time: SYSDATE, SQL's 'now', password lifetimes, session
// time limits and when jobs and windows are due all read it. It is the
// system's clock, moved by an offset a test sets (never back), so a test
// makes time pass without waiting for it. The offset is the process's own.

#include <chrono>

namespace tarvik::server {

// Now on the wall clock, and on a steady one for spans within the process.
std::chrono::system_clock::time_point serverNow();
std::chrono::steady_clock::time_point serverSteadyNow();

// Test hook: time passes by `by` (negative spans are ignored).
void advanceServerClock(std::chrono::milliseconds by);
// How far it was moved so far.
std::chrono::milliseconds serverClockOffset();

// SQLite's 'now' follows the server's clock on every connection opened
// after this (the engine calls it once, before its first connection).
void installServerClock();

}  // namespace tarvik::server
