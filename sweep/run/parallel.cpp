// A small scheduler: a thread per running task, the results passed back to
// the calling thread through a queue.
#include "sweep/run/parallel.h"

#include <condition_variable>
#include <deque>
#include <map>
#include <mutex>
#include <thread>

namespace sweep {

void run_in_parallel(int jobs, const ParallelTasks &tasks)
{
    // With one job no thread is made, so an Error thrown by work reaches the caller. On a task's
    // own thread an exception that escapes work ends the program.
    if (jobs <= 1) {
        for (std::size_t i = 0; i < tasks.count && !tasks.stop(); ++i) {
            if (!tasks.wanted(i))
                continue;
            tasks.work(i);
            tasks.finished(i);
        }
        return;
    }
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<std::size_t> done;
    std::map<std::size_t, std::thread> running;
    std::size_t next = 0;
    while (true) {
        while (running.size() < static_cast<std::size_t>(jobs) && next < tasks.count && !tasks.stop()) {
            std::size_t task = next++;
            if (!tasks.wanted(task))
                continue;
            // task is copied because the variable is gone after this pass. The rest can be
            // captured by reference, as the function returns normally only when running is empty.
            running[task] = std::thread([&, task] {
                tasks.work(task);
                std::lock_guard<std::mutex> lock(mutex);
                done.push_back(task);
                changed.notify_one();
            });
        }
        if (running.empty())
            break;
        std::size_t task;
        {
            std::unique_lock<std::mutex> lock(mutex);
            // The condition also covers a task that finished before this wait began, whose
            // notification nobody heard.
            changed.wait(lock, [&] { return !done.empty(); });
            task = done.front();
            done.pop_front();
        }
        // Joined before it is erased: destroying a joinable std::thread terminates the program.
        running[task].join();
        running.erase(task);
        tasks.finished(task);
    }
}

} // namespace sweep
