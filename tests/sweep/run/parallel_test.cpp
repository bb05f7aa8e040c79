// The scheduler of counted runs: at most N tasks at a time, decisions and
// results on the calling thread, skipped tasks never started, and a stop
// that starts nothing more but waits for what runs.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <mutex>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "sweep/run/parallel.h"

namespace {

// Runs the scheduler over short sleeping tasks and checks what happened from the marks they leave
// in one shared Recorder. The callbacks from tasks_for fill it: work counts itself in and out
// through atomics and lists its index under the mutex, while finished appends without a lock,
// which relies on it being called on the thread that called run_in_parallel. The tests read the
// vectors once that call has returned.
struct Recorder {
    std::atomic<int> running{0};
    std::atomic<int> most{0};
    std::mutex mutex;
    std::vector<std::size_t> worked;
    std::vector<std::size_t> finished;
    std::vector<std::thread::id> finishing_threads;
};

// The callbacks hold recorder by reference, so it must outlive the returned tasks.
sweep::ParallelTasks tasks_for(Recorder &recorder, std::size_t count)
{
    sweep::ParallelTasks tasks;
    tasks.count = count;
    tasks.wanted = [](std::size_t i) { return i % 5 != 3; };
    tasks.stop = [] { return false; };
    tasks.work = [&recorder](std::size_t i) {
        int now = ++recorder.running;
        int seen = recorder.most;
        // Raises most to now unless another thread has already put it as high; a failed exchange
        // reloads seen, so the loop ends once seen reaches now.
        while (now > seen && !recorder.most.compare_exchange_weak(seen, now)) {
        }
        // Long enough for the others to start beside it.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        --recorder.running;
        std::lock_guard<std::mutex> lock(recorder.mutex);
        recorder.worked.push_back(i);
    };
    tasks.finished = [&recorder](std::size_t i) {
        recorder.finished.push_back(i);
        recorder.finishing_threads.push_back(std::this_thread::get_id());
    };
    return tasks;
}

TEST(Parallel, BoundedSkippedAndFinishedOnTheCallingThread)
{
    for (int jobs : {1, 3}) {
        Recorder recorder;
        sweep::run_in_parallel(jobs, tasks_for(recorder, 12));
        EXPECT_EQ(recorder.finished.size(), 10u) << "tasks 3 and 8 are skipped";
        EXPECT_EQ(recorder.worked.size(), 10u);
        for (std::size_t skipped : {3u, 8u})
            EXPECT_EQ(std::count(recorder.worked.begin(), recorder.worked.end(), skipped), 0);
        EXPECT_LE(recorder.most.load(), jobs);
        if (jobs > 1) {
            EXPECT_GT(recorder.most.load(), 1) << "they ran side by side";
        }
        for (std::thread::id id : recorder.finishing_threads)
            EXPECT_EQ(id, std::this_thread::get_id());
    }
}

TEST(Parallel, StopStartsNothingMoreButWaitsForTheRunning)
{
    Recorder recorder;
    sweep::ParallelTasks tasks = tasks_for(recorder, 20);
    tasks.wanted = [](std::size_t) { return true; };
    // Reads finished without the mutex, so it too relies on being called on the thread that calls
    // finished.
    tasks.stop = [&recorder] { return recorder.finished.size() >= 2; };
    sweep::run_in_parallel(4, tasks);
    EXPECT_EQ(recorder.worked.size(), recorder.finished.size()) << "every started task finished";
    EXPECT_GE(recorder.finished.size(), 2u);
    // Tasks already running at the second finish still add themselves, so only bounds on the count
    // can be checked.
    EXPECT_LT(recorder.finished.size(), 20u);
    EXPECT_EQ(recorder.running.load(), 0);
}

} // namespace
