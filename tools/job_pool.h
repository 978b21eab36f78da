// job_pool.h: the -j pipeline of a subcommand that answers its input in
// batches: threads do the batches' work in any order, and their output is
// written in the order the batches were read, so that the output is the
// same whatever the number of threads.
#ifndef VORLA_TOOLS_JOB_POOL_H
#define VORLA_TOOLS_JOB_POOL_H

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <functional>
#include <memory>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace vorla_cli {

// Job is the batch: what the reader fills, the work turns into output and
// the writer writes. work(job, k) runs on worker k (0 .. threads - 1), one
// job at a time on each, so a worker's own state needs no lock; write(job)
// runs on one thread at a time, in submission order. The caller fills the
// job next() gives and hands it back with submit(); wait_written() returns
// once every job submitted is written; finish() does that and rethrows the
// first error any thread met.
//
// With one thread, or when no thread can be had, submit() works and writes
// at once, on the caller's thread.
template <typename Job>
class job_pool {
 public:
  using work_fn = std::function<void(Job&, unsigned)>;
  using write_fn = std::function<void(Job&)>;

  job_pool(unsigned threads, work_fn work, write_fn write)
      : work_(std::move(work)), write_(std::move(write)) {
    if (threads > 1 && start(threads)) return;
    slots_.resize(1);
  }
  ~job_pool() { stop(); }
  job_pool(const job_pool&) = delete;
  job_pool& operator=(const job_pool&) = delete;

  // The number of workers: work() gets 0 .. workers() - 1.
  unsigned workers() const { return threads_.empty() ? 1 : unsigned(threads_.size() - 1); }

  // The job to fill next, as the writer left it; nullptr once a thread has
  // failed (finish() then tells why).
  Job* next() {
    if (threads_.empty()) return &slots_[0].job;
    std::unique_lock<std::mutex> lock(mutex_);
    written_cv_.wait(lock, [&] { return failed_ || submitted_ - written_ < slots_.size(); });
    if (failed_) return nullptr;
    return &slots_[submitted_ % slots_.size()].job;
  }

  void submit() {
    if (threads_.empty()) {
      work_(slots_[0].job, 0);
      write_(slots_[0].job);
      return;
    }
    std::lock_guard<std::mutex> lock(mutex_);
    ++submitted_;
    submitted_cv_.notify_one();
  }

  // Returns once every job submitted is written (or a thread has failed).
  void wait_written() {
    if (threads_.empty()) return;
    std::unique_lock<std::mutex> lock(mutex_);
    written_cv_.wait(lock, [&] { return failed_ || written_ == submitted_; });
  }

  void finish() {
    wait_written();
    stop();
    if (error_) std::rethrow_exception(error_);
  }

 private:
  struct slot {
    Job job;
    bool done = false;
  };

  bool start(unsigned threads) {
    // Decision: beside one job for each worker, a few more, so that one is
    // read and one written while every worker has one, and a slow job does
    // not stall the others at once.
    slots_.resize(threads + std::min(threads, 8u) + 2);
    try {
      threads_.emplace_back(&job_pool::write_loop, this);
      for (unsigned k = 0; k < threads; ++k) threads_.emplace_back(&job_pool::work_loop, this, k);
    } catch (const std::system_error&) {
      // Not as many threads as asked: the caller's thread does it all, with
      // the same output.
      stop();
      slots_.clear();
      slots_.resize(1);
      failed_ = false;
      return false;
    }
    return true;
  }

  void stop() {
    if (threads_.empty()) return;
    {
      std::lock_guard<std::mutex> lock(mutex_);
      stopping_ = true;
    }
    notify_everyone();
    for (std::thread& thread : threads_) thread.join();
    threads_.clear();
  }

  void fail() {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!error_) error_ = std::current_exception();
    failed_ = true;
    notify_everyone();
  }

  void notify_everyone() {
    submitted_cv_.notify_all();
    done_cv_.notify_all();
    written_cv_.notify_all();
  }

  void work_loop(unsigned worker) {
    try {
      for (;;) {
        slot* s;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          submitted_cv_.wait(lock, [&] { return failed_ || stopping_ || taken_ < submitted_; });
          if (failed_ || taken_ == submitted_) return;
          s = &slots_[taken_++ % slots_.size()];
        }
        work_(s->job, worker);
        std::lock_guard<std::mutex> lock(mutex_);
        s->done = true;
        // Only the job to write next keeps the writer waiting.
        if (s == &slots_[written_ % slots_.size()]) done_cv_.notify_one();
      }
    } catch (...) {
      fail();
    }
  }

  void write_loop() {
    try {
      for (;;) {
        slot* s;
        {
          std::unique_lock<std::mutex> lock(mutex_);
          done_cv_.wait(lock, [&] {
            return failed_ || slots_[written_ % slots_.size()].done ||
                   (stopping_ && written_ == submitted_);
          });
          if (failed_ || !slots_[written_ % slots_.size()].done) return;
          s = &slots_[written_ % slots_.size()];
        }
        write_(s->job);
        std::lock_guard<std::mutex> lock(mutex_);
        s->done = false;
        ++written_;
        written_cv_.notify_one();  // the caller's thread, in next() or wait_written()
      }
    } catch (...) {
      fail();
    }
  }

  work_fn work_;
  write_fn write_;
  std::vector<slot> slots_;
  std::vector<std::thread> threads_;  // the writer, then the workers

  // Guarded by mutex_. Jobs are counted from the start: number n lives in
  // slots_[n % slots_.size()].
  std::mutex mutex_;
  std::condition_variable submitted_cv_;  // a job was submitted (the workers wait)
  std::condition_variable done_cv_;       // the job to write next may be done (the writer)
  std::condition_variable written_cv_;    // a job was written (the caller's thread)
  size_t submitted_ = 0, taken_ = 0, written_ = 0;
  bool stopping_ = false;
  bool failed_ = false;
  std::exception_ptr error_;
};

}  // namespace vorla_cli

#endif
