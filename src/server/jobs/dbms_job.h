#pragma once
// Running DBMS_JOB jobs: by DBMS_JOB.RUN in a user's call, and by the job
// queue when their NEXT_DATE has come.

#include <cstdint>
#include <memory>
#include <string>

namespace tarvik::server {
class Instance;
class ServerSession;
}  // namespace tarvik::server

namespace tarvik::server::jobs {

// The block a job's WHAT runs in: `job` (its number), `next_date` (the
// interval's date as the run starts) and `broken` (FALSE) are variables
// WHAT may read and set; what they hold at its end is the job's row.
std::string jobBlock(const std::string& what);
// ORA-06550 when WHAT does not compile in that block.
void checkJobWhat(ServerSession& session, const std::string& what);

// Runs one committed job now on a session of its owner in its schema (the
// queue's run, `due`, only while the job is due and not broken). Success
// commits the job's work with its record: LAST_DATE, FAILURES 0 and
// NEXT_DATE and BROKEN as the block left them (the job is removed when
// NEXT_DATE is NULL). Failure rolls the work back, counts a failure and
// sets the retry; the 16th in a row marks the job broken. Returns false
// when the job failed or was not run; `error` takes the reason.
bool runJob(const std::shared_ptr<Instance>& database, int64_t job, std::string* error = nullptr, bool due = false);

// The job queue's source of DBMS_JOB work (registered once).
void registerDbmsJobSource();

}  // namespace tarvik::server::jobs
