// The pool of job slots that counted sweeps on the same cores share: no
// more slots held than it has, a freed one taken by whoever waits, the
// costliest waiting run first, a stop that ends the wait.
#include "sweep/run/job_slots.h"

#include <chrono>
#include <filesystem>
#include <fstream>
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
        held.push_back(take_job_slot(pool, 3, 1.0, give_up));
        EXPECT_TRUE(held.back().held()) << "slot " << i;
    }
    EXPECT_EQ(waits, 0) << "a free slot is taken at once";
    // A fourth waits, and a stop ends the wait with nothing held.
    EXPECT_FALSE(take_job_slot(pool, 3, 1.0, give_up).held());
    EXPECT_EQ(waits, 1);
    // A sweep given more jobs than the cores has slots beyond them.
    EXPECT_TRUE(take_job_slot(pool, 4, 1.0, give_up).held());

    // One freed while another waits for it: the waiting one takes it.
    std::thread freeing([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        held.pop_back();
    });
    JobSlot taken = take_job_slot(pool, 3, 1.0, [] { return false; });
    freeing.join();
    EXPECT_TRUE(taken.held());
    EXPECT_EQ(held.size(), 2u);
}

// A freed slot goes to the costlier run waiting for it, not to a cheaper
// one that asks just then; a ticket whose run is gone holds nothing back.
TEST(JobSlots, TheCostliestWaitingRunGoesFirst)
{
    TempDir dir;
    std::string pool = dir.file("pool");
    auto give_up = [] { return true; };
    JobSlot only = take_job_slot(pool, 1, 1.0, give_up);
    ASSERT_TRUE(only.held());
    JobSlot costly;
    std::thread waiting([&] { costly = take_job_slot(pool, 1, 10.0, [] { return false; }); });
    auto tickets = [&] {
        int count = 0;
        for (const auto &entry : std::filesystem::directory_iterator(pool))
            count += entry.path().filename().string().rfind("wait-", 0) == 0 ? 1 : 0;
        return count;
    };
    while (tickets() == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    only = JobSlot();
    EXPECT_FALSE(take_job_slot(pool, 1, 1.0, give_up).held());
    waiting.join();
    EXPECT_TRUE(costly.held());
    costly = JobSlot();

    std::ofstream(pool + "/wait-999999-0") << "100\n";
    EXPECT_TRUE(take_job_slot(pool, 1, 1.0, give_up).held());
    EXPECT_EQ(tickets(), 0);
}

TEST(JobSlots, PoolsAreKeptApartByTheCores)
{
    EXPECT_NE(job_pool_for({8, 9, 10}), job_pool_for({0, 1, 2}));
    EXPECT_EQ(job_pool_for({8, 9, 10}), job_pool_for({8, 9, 10}));
    EXPECT_NE(job_pool_for({8, 9, 10}).find("8-10"), std::string::npos);
}
