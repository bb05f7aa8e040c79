// A run's request takes, for each axis the set-up resolves, what the set-up
// resolved for the cell's value: the benchmark, the image, the runtime's
// library directory and the video driver with its display.
#include "sweep/run/run_request.h"

#include <cstdlib>
#include <string>

#include <gtest/gtest.h>

using namespace sweep;

namespace {

SweepSetup two_of_each()
{
    SweepSetup setup;
    setup.benchmarks = {{"a", "/x/a", ""}, {"b", "/x/b", ""}};
    setup.images = {{"one", "/x/one.bmp", ""}, {"two", "/x/two.bmp", ""}};
    setup.runtimes = {{"system", "", "", ""}, {"compat", "/opt/compat", "", ""}};
    setup.drivers = {{"dummy", "dummy", ""}, {"xvfb", "x11", ":7"}};
    return setup;
}

std::string variable(const RunRequest &request, const std::string &name)
{
    for (const auto &[key, value] : request.environment)
        if (key == name)
            return value;
    return "(unset)";
}

struct RequestCase {
    const char *name;
    Cell cell;
    const char *benchmark;
    const char *image;
    const char *library_path;
    const char *sdl_driver;
    const char *display;
};

void PrintTo(const RequestCase &c, std::ostream *out)
{
    *out << c.name;
}

class RequestFor : public ::testing::TestWithParam<RequestCase> {};

TEST_P(RequestFor, TakesWhatTheSetUpResolvedForTheCell)
{
    unsetenv("LD_LIBRARY_PATH");
    const RequestCase &c = GetParam();
    RunRequest request = request_for(run_settings(SweepOptions{}), two_of_each(), c.cell, ProbeRequest{});
    EXPECT_EQ(request.benchmark, c.benchmark);
    EXPECT_EQ(request.image, c.image);
    EXPECT_EQ(variable(request, "LD_LIBRARY_PATH"), c.library_path);
    EXPECT_EQ(variable(request, "SDL_VIDEODRIVER"), c.sdl_driver);
    EXPECT_EQ(variable(request, "DISPLAY"), c.display);
    EXPECT_EQ(request.arguments, benchmark_arguments(c.cell));
}

// A benchmark or image left unnamed (the sweep has one) is the first.
INSTANTIATE_TEST_SUITE_P(
    Table, RequestFor,
    ::testing::Values(RequestCase{"named", Cell{"compat", "xvfb", 640, 480, 16, 0, 100, "b", "two"}, "/x/b",
                                  "/x/two.bmp", "/opt/compat", "x11", ":7"},
                      RequestCase{"unnamed", Cell{"system", "dummy", 320, 200, 8, 0, 10}, "/x/a", "/x/one.bmp", "",
                                  "dummy", "(unset)"}),
    [](const ::testing::TestParamInfo<RequestCase> &test) { return std::string(test.param.name); });

} // namespace
