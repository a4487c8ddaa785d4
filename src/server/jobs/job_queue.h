#pragma once
// Work the server does on its own while the program has a database open
// (DBMS_JOB jobs; the scheduler's jobs plug in the same way): one thread,
// off every user's thread, asks each registered source once per tick to
// run what is due on every database a logon opened. A source works on
// sessions of its own and commits each piece of work with the record of
// its outcome, so a killed process leaves the work undone and due again.

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>

namespace tarvik::server {
class Instance;
}

namespace tarvik::server::jobs {

// Runs the due work of one database; returns early once `stopping` is set.
using JobSource = std::function<void(const std::shared_ptr<Instance>& database, const std::atomic<bool>& stopping)>;
void registerJobSource(const std::string& name, JobSource source);

// A database the runner serves from now on (every logon notes its own).
void noteOpenDatabase(const std::shared_ptr<Instance>& database);

// Starts the thread (again after a stop); a second start only sets the tick.
// The program starts it once its main window is up and stops it before it
// ends.
void startJobQueue(std::chrono::milliseconds tick);
// Ends the thread after the work in hand and waits for it.
void stopJobQueue();
bool jobQueueRunning();
// One round of every source over every noted database, on the caller's thread.
void runJobQueueOnce();

}  // namespace tarvik::server::jobs
