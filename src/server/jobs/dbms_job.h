#pragma once
// Running DBMS_JOB jobs: by DBMS_JOB.RUN in a user's call, and by the job
// queue when their NEXT_DATE has come.

#include <cstdint>
#include <memory>

namespace tarvik::server {
class Instance;
}

namespace tarvik::server::jobs {

// Runs one committed job now on a session of its owner in its schema: the
// interval, read as the job starts, gives its NEXT_DATE; success commits the
// job's work with LAST_DATE, TOTAL_TIME and FAILURES 0 (a job without an
// interval is removed), failure rolls it back, counts a failure and, at the
// 16th in a row, marks it broken. Returns false when the job failed or
// another runner had it; `error` takes the failure's text.
bool runJob(const std::shared_ptr<Instance>& database, int64_t job, std::string* error = nullptr);

// The job queue's source of DBMS_JOB work (registered once).
void registerDbmsJobSource();

}  // namespace tarvik::server::jobs
