// The pool of job slots that counted sweeps on the same cores share: no
// more slots held than it has, a freed one taken by whoever waits, a stop
// that ends the wait.
#include "sweep/run/job_slots.h"

#include <chrono>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/support/process_support.h"

using namespace sweep;

TEST(JobSlots, NoMoreHeldThanThePoolHasAndAFreedOneTakenByTheWaiting)
{
    TempDir dir;
    std::string pool = dir.file("pool");
    int waits = 0;
    auto give_up = [&] {
        ++waits;
        return true;
    };
    std::vector<JobSlot> held;
    for (int i = 0; i < 3; ++i) {
        held.push_back(take_job_slot(pool, 3, give_up));
        EXPECT_TRUE(held.back().held()) << "slot " << i;
    }
    EXPECT_EQ(waits, 0) << "a free slot is taken at once";
    // A fourth waits, and a stop ends the wait with nothing held.
    EXPECT_FALSE(take_job_slot(pool, 3, give_up).held());
    EXPECT_EQ(waits, 1);
    // A sweep given more jobs than the cores has slots beyond them.
    EXPECT_TRUE(take_job_slot(pool, 4, give_up).held());

    // One freed while another waits for it: the waiting one takes it.
    std::thread freeing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.pop_back();
    });
    JobSlot taken = take_job_slot(pool, 3, [] { return false; });
    freeing.join();
    EXPECT_TRUE(taken.held());
    EXPECT_EQ(held.size(), 2u);
}

TEST(JobSlots, PoolsAreKeptApartByTheCores)
{
    EXPECT_NE(job_pool_for({8, 9, 10}), job_pool_for({0, 1, 2}));
    EXPECT_EQ(job_pool_for({8, 9, 10}), job_pool_for({8, 9, 10}));
    EXPECT_NE(job_pool_for({8, 9, 10}).find("8-10"), std::string::npos);
}
