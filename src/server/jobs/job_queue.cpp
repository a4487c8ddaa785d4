#include "server/jobs/job_queue.h"

#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "server/engine/instance.h"

namespace tarvik::server::jobs {

namespace {

struct Queue {
  std::mutex mutex;
  std::condition_variable wake;
  std::vector<std::pair<std::string, JobSource>> sources;
  std::vector<std::weak_ptr<Instance>> databases;
  std::chrono::milliseconds tick{5000};
  std::thread thread;
  std::atomic<bool> stopping{false};
  std::mutex round;  // one round at a time: the thread's or a caller's
};

Queue& queue() {
  static Queue* q = new Queue;  // outlives static destruction; stopped explicitly
  return *q;
}

void runRound(Queue& q) {
  std::lock_guard<std::mutex> one(q.round);
  std::vector<std::pair<std::string, JobSource>> sources;
  std::vector<std::shared_ptr<Instance>> databases;
  {
    std::lock_guard<std::mutex> g(q.mutex);
    sources = q.sources;
    for (auto it = q.databases.begin(); it != q.databases.end();) {
      if (auto db = it->lock()) {
        databases.push_back(std::move(db));
        ++it;
      } else {
        it = q.databases.erase(it);
      }
    }
  }
  for (const auto& db : databases)
    for (const auto& [name, source] : sources) {
      if (q.stopping) return;
      try {
        source(db, q.stopping);
      } catch (...) {
        // A source records its own failures; the queue goes on.
      }
    }
}

}  // namespace

void registerJobSource(const std::string& name, JobSource source) {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.mutex);
  for (auto& s : q.sources)
    if (s.first == name) {
      s.second = std::move(source);
      return;
    }
  q.sources.emplace_back(name, std::move(source));
}

void noteOpenDatabase(const std::shared_ptr<Instance>& database) {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.mutex);
  for (const auto& w : q.databases)
    if (w.lock() == database) return;
  q.databases.push_back(database);
}

void startJobQueue(std::chrono::milliseconds tick) {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.mutex);
  q.tick = tick;
  if (q.thread.joinable()) return;
  q.stopping = false;
  q.thread = std::thread([&q] {
    for (;;) {
      runRound(q);
      std::unique_lock<std::mutex> lock(q.mutex);
      if (q.wake.wait_for(lock, q.tick, [&q] { return q.stopping.load(); })) return;
    }
  });
}

void stopJobQueue() {
  Queue& q = queue();
  std::thread thread;
  {
    std::lock_guard<std::mutex> g(q.mutex);
    if (!q.thread.joinable()) return;
    q.stopping = true;
    thread = std::move(q.thread);
  }
  q.wake.notify_all();
  thread.join();
  q.stopping = false;
}

bool jobQueueRunning() {
  Queue& q = queue();
  std::lock_guard<std::mutex> g(q.mutex);
  return q.thread.joinable();
}

void runJobQueueOnce() { runRound(queue()); }

}  // namespace tarvik::server::jobs
