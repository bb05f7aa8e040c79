// Hostile input to the whole program: malformed sprite images, extreme
// screens and counts, a working directory too long for the path buffers.
// Every row ends by exit with its status and message on each SDL runtime,
// leaves only the files it should, and, when SPRITEBENCH_VALGRIND names
// valgrind, shows no memory error under memcheck.
#include <algorithm>
#include <cstdlib>
#include <deque>
#include <dirent.h>
#include <ostream>
#include <set>
#include <string>
#include <vector>

#include <sys/stat.h>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/bmp_writer.h"
#include "tests/support/fixtures.h"
#include "tests/support/run_program.h"

namespace {

// What one runtime makes of a row: a run that goes on (until SIGTERM) and
// whose report starts with text, or a failure whose message starts with it.
struct Outcome {
    int status;       // 0: the run goes on and is then asked to stop
    const char *text; // start of the report, or of the error message
};

// Each row gives one set of inputs and the answer expected from either runtime. The last three
// members have defaults, so a plain row stops after five values. A row that needs a later one has
// to spell out those before it, as the FIFO row does with 0, false, true.
struct HostileCase {
    const char *name;
    std::string image; // contents of icon.bmp
    std::vector<std::string> arguments;
    Outcome classic;
    Outcome compat;
    // Handed to the launch unchanged. A nonzero value also makes the row skip under valgrind.
    unsigned long address_space_limit = 0;
    bool deep_directory = false; // run where the path buffers are too small
    bool image_is_fifo = false;  // icon.bmp is a FIFO that nothing writes to
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// HostileCase. Without it a failure would print the raw bytes of the row.
void PrintTo(const HostileCase &c, std::ostream *os)
{
    *os << c.name;
}

// Decides at run time which of a row's two outcomes applies, so one test binary serves both
// runtimes without being rebuilt.
bool running_compat()
{
    // This is the version of the library loaded now. The SDL_VERSION macro would give the version
    // of the headers used at build time, which says nothing about the runtime.
    const SDL_version *v = SDL_Linked_Version();
    return SDL_VERSIONNUM(v->major, v->minor, v->patch) >= SDL_VERSIONNUM(1, 2, 50);
}

// Returns a set because readdir promises no order. A directory that cannot be opened gives an
// empty set, which still fails the test, since the expected set always holds at least icon.bmp.
std::set<std::string> entries_of(const std::string &path)
{
    std::set<std::string> names;
    DIR *dir = opendir(path.c_str());
    if (!dir)
        return names;
    while (dirent *entry = readdir(dir)) {
        // Copied at once, because the next readdir may overwrite the entry.
        std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.insert(name);
    }
    closedir(dir);
    return names;
}

// A directory whose path, with "/stdout.txt", does not fit in 260 bytes.
std::string make_deep_directory(const std::string &base)
{
    std::string path = base;
    // Each round adds 61 characters. A base of 20 characters grows to 81, 142, 203, 264 and 325,
    // then the loop stops. The length is built from many short names because common file systems
    // refuse a single name of more than 255 bytes.
    while (path.size() < 300) {
        path += "/" + std::string(60, 'd');
        // The directory is made inside the loop because mkdir creates one level only and needs the
        // parent to exist.
        if (mkdir(path.c_str(), 0755) != 0)
            throw std::runtime_error("mkdir " + path);
    }
    return path;
}

class HostileInput : public testing::TestWithParam<HostileCase> {};

// Builds the row's directory, runs the program there, then compares in turn the exit status, both
// streams, the files left behind and, under valgrind, the memcheck log.
TEST_P(HostileInput, EndsInOrderWithItsStatusAndMessage)
{
    const HostileCase &c = GetParam();
    const Outcome &expected = running_compat() ? c.compat : c.classic;
    const char *valgrind = getenv("SPRITEBENCH_VALGRIND");
    // An empty variable counts as unset, so valgrind can be switched off without removing it from
    // the environment.
    bool under_valgrind = valgrind && *valgrind;
    if (under_valgrind && c.address_space_limit)
        GTEST_SKIP() << "valgrind needs more address space than the limit leaves";

    TempDir scratch;
    // The program runs one or more levels below the scratch directory. That keeps memcheck.log,
    // which lies in the scratch directory itself, out of the listing compared at the end.
    std::string directory = c.deep_directory ? make_deep_directory(scratch.path) : scratch.file("run");
    if (!c.deep_directory) {
        ASSERT_EQ(mkdir(directory.c_str(), 0755), 0);
    }
    if (c.image_is_fifo) {
        // An ordinary open for reading blocks on a FIFO until a writer comes, and none does here.
        // The row therefore expects the program to refuse the file instead of waiting for it.
        ASSERT_EQ(mkfifo((directory + "/icon.bmp").c_str(), 0644), 0);
    } else {
        write_file(directory + "/icon.bmp", c.image);
    }

    ProgramLaunch launch;
    launch.program = SPRITEBENCH_EXE;
    launch.arguments = {"spritebench"};
    launch.arguments.insert(launch.arguments.end(), c.arguments.begin(), c.arguments.end());
    std::string log = scratch.file("memcheck.log");
    if (under_valgrind) {
        launch.program = valgrind;
        // Valgrind's own options must come before the program, and the row's arguments after it.
        // Status 99 differs from the 0, 1 and 2 that the table expects, so a memory error cannot
        // pass for an expected exit. The log file keeps valgrind's text out of the program's
        // stderr.
        launch.arguments = {"valgrind", "--error-exitcode=99", "--log-file=" + log,
                            "--suppressions=" SPRITEBENCH_VALGRIND_SUPPRESSIONS, SPRITEBENCH_EXE};
        // Added a second time because the assignment above replaced the whole list.
        launch.arguments.insert(launch.arguments.end(), c.arguments.begin(), c.arguments.end());
        // Memcheck slows a program down many times over, so these runs get a time limit of their
        // own.
        launch.kill_after_seconds = 180;
    }
    launch.directory = directory;
    launch.environment = {{"SDL_VIDEODRIVER", "dummy"}};
    launch.address_space_limit = c.address_space_limit;
    launch.ready_file = c.deep_directory ? "-" : directory + "/stdout.txt";
    // SIGTERM waits for this text, which comes after the two screen lines that the table compares.
    // A row that should fail is expected to end by itself without printing it.
    launch.ready_text = "Sprite is in";
    launch.terminate_after_seconds = 0.2;
    ProgramRun run = run_program(launch);

    // Without the path buffers nothing is redirected: the streams stay the
    // program's own, and no file appears.
    std::string out = c.deep_directory ? run.out : read_file(directory + "/stdout.txt");
    // The checks below expect text in just one of the two streams and an empty string for the
    // other.
    std::string err = c.deep_directory ? run.err : read_file(directory + "/stderr.txt");
    std::string what = describe(run) + "\nstdout: " + out + "\nstderr: " + err;
    // Each runtime's answer, for the XML report (--gtest_output=xml).
    RecordProperty("outcome", describe(run) + ": " + (err.empty() ? out.substr(0, out.find('\n')) : err));
    // An assertion, because the text checks below mean little once the status is wrong. The whole
    // output goes along with the failure.
    ASSERT_EQ(describe(run), "exit " + std::to_string(expected.status)) << what;
    // Starts with the input file and gains at most one stream file below, so a stray file fails
    // the row as surely as a missing one.
    std::set<std::string> files{"icon.bmp"};
    if (expected.status == 0) {
        // rfind with position 0 can match only at the very start, so it returns 0 for a prefix and
        // npos otherwise, without searching the rest.
        EXPECT_EQ(out.rfind(expected.text, 0), 0u) << what;
        // The frame rate ends the report, so finding it shows that the program wound up properly
        // after SIGTERM and was not simply cut off.
        EXPECT_NE(out.find(" frames per second\n"), std::string::npos) << what;
        EXPECT_EQ(err, "");
        if (!c.deep_directory)
            files.insert("stdout.txt");
    } else {
        EXPECT_EQ(err.rfind(expected.text, 0), 0u) << what;
        EXPECT_EQ(out, "");
        if (!c.deep_directory)
            files.insert("stderr.txt");
    }
    EXPECT_EQ(entries_of(directory), files);
    if (under_valgrind) {
        std::string report = read_file(log);
        // Status 99 already reveals errors. This check also fails when the log holds no summary at
        // all.
        EXPECT_NE(report.find("ERROR SUMMARY: 0 errors"), std::string::npos) << report;
    }
}

// The well-formed base image, 32 by 32 pixels at 8 bits with 256 colours. Rows spoil one aspect of
// it, so a failure points to that aspect.
BmpImage sprite()
{
    return palettized_bmp(32, 32, 8, 256);
}

// Changes a fresh copy of the base image before it is turned into bytes, so rows cannot affect
// each other. Changing a header field alone leaves it at odds with the pixels, which is what many
// rows want.
template <typename Change> std::string sprite_with(Change change)
{
    BmpImage image = sprite();
    change(image);
    return bmp_bytes(image);
}

// Takes the bytes by value, so the shared valid image stays whole. The size must not exceed the
// length, or resize would pad with zero bytes instead of cutting.
std::string truncated(std::string bytes, size_t size)
{
    bytes.resize(size);
    return bytes;
}

// RLE8 data comes in pairs of count and colour: 4, 1 is four pixels of colour 1, 0, 0 ends the row
// and 0, 1 ends the bitmap. The two runs give the 8 pixels of a 4 by 2 image.
std::string rle8_sprite()
{
    BmpImage image = palettized_bmp(4, 2, 8, 4);
    image.compression = 1;
    // Two rows of runs of 4 pixels, then the end of the bitmap.
    image.pixels = {4, 1, 0, 0, 4, 2, 0, 1};
    return bmp_bytes(image);
}

// Stops before the line about the sprite, so the same text serves either runtime and any image
// that loads.
const Outcome runs_at_8{0, "Screen is at 8 bits per pixel\nScreen is in system memory\n"};
// Ends at the colon and so accepts any reason. Rows use it where the exact wording is not pinned
// down; the longer texts below fix the reason too.
const Outcome cannot_load{1, "Couldn't load icon.bmp: "};
const Outcome no_memory{2, "Out of memory!\n"};
const Outcome header_truncated{1, "Couldn't load icon.bmp: BMP header is truncated"};
// The number is the smallest 32-bit integer. A negative height means rows stored top down, and the
// row count is its negation, but 2147483648 does not fit in 32 signed bits.
const Outcome height_refused{1, "Couldn't load icon.bmp: BMP height -2147483648 has no top-down row count"};
const Outcome depth_refused{1, "Couldn't load icon.bmp: BMP depth is not 1, 2, 4, 8, 16, 24 or 32 bits per pixel"};
const Outcome pixels_truncated{1, "Couldn't load icon.bmp: BMP pixel data is truncated"};
const Outcome not_regular{1, "Couldn't load icon.bmp: not a regular file"};

const Outcome runs_at_32{0, "Screen is at 32 bits per pixel\nScreen is in system memory\n"};

// Keeps the pointer only, so the message must outlive the table. The callers pass string literals.
Outcome mode_refused(const char *message)
{
    return Outcome{2, message};
}

// Refused before SDL sees it, with our reason; the texts live as long as
// the table.
Outcome wide_scanline(const char *size)
{
    // A deque does not move its elements on push_back, so the pointers handed out earlier stay
    // valid. A vector could move the strings when it grows.
    static std::deque<std::string> texts;
    // At 32 bits, 16384 pixels take 65536 bytes, one more than a 16-bit pitch can hold, while
    // 16383 pixels take 65532 and fit. The table has a row on each side of this limit.
    texts.push_back(std::string("Couldn't set ") + size +
                    " video mode: a scanline of more than 65535 bytes does not fit SDL 1.2's screen pitch\n");
    return Outcome{2, texts.back().c_str()};
}

// Refused before SDL sees it: sprites placed past 32767 would wrap off screen.
Outcome beyond_coordinates(const char *size)
{
    // A separate limit from the scanline: 60000 pixels at 8 bits fit the pitch but exceed 32767. A
    // screen of 65536x65536 breaks both limits, and its row expects the scanline message.
    static std::deque<std::string> texts;
    texts.push_back(std::string("Couldn't set ") + size +
                    " video mode: SDL 1.2's 16-bit coordinates cannot place a sprite more than 32767 pixels from "
                    "the edge\n");
    return Outcome{2, texts.back().c_str()};
}

const std::string valid = bmp_bytes(sprite());

// The fuzz target's find: 15635 x 35153 pixels at 32 bits in 40 bytes.
const char os2_rows_past_end[] =
    "BMJ\0\1\0\0\0\0\0\x0c\0\0\0\x0c\0\0\0\x13=Q\x89R\0 \0\0\0\0\0\0U\0\xf7\x86\0\0\0\4\0";

// The image rows come first, then screen sizes and depths, then sprite counts and the working
// directory. The OS/2 row passes an explicit length because its bytes include zeros, at which a
// plain C string would end; the 1 taken off is the literal's closing zero.
std::vector<HostileCase> hostile_cases()
{
    return {
        {"indices_past_colour_count",
         sprite_with([](BmpImage &i) {
             i.colours_used = 4;
             i.palette.resize(16);
             i.data_offset = 0;
             // The palette now has 16 bytes, four for each of 4 colours, so the valid indices are
             // 0 to 3 and every pixel points past them.
             std::fill(i.pixels.begin(), i.pixels.end(), 200);
         }),
         {},
         cannot_load,
         cannot_load},
        {"colour_count_257",
         sprite_with([](BmpImage &i) {
             // One more than the 256 colours that an 8-bit index can reach.
             i.colours_used = 257;
             // The palette grows with the count, so the extra colour is really there. The next row
             // claims far more colours and leaves the palette as it was.
             i.palette.resize(257 * 4, 9);
         }),
         {},
         cannot_load,
         runs_at_8},
        {"colour_count_0xffffffff",
         sprite_with([](BmpImage &i) { i.colours_used = 0xffffffff; }),
         {},
         cannot_load,
         runs_at_8},
        {"depth_0", sprite_with([](BmpImage &i) { i.bits_per_pixel = 0; }), {}, depth_refused, depth_refused},
        {"depth_1", bmp_bytes(palettized_bmp(32, 32, 1, 2)), {}, runs_at_8, runs_at_8},
        {"depth_2", bmp_bytes(palettized_bmp(32, 32, 2, 4)), {}, cannot_load, runs_at_8},
        {"depth_3", sprite_with([](BmpImage &i) { i.bits_per_pixel = 3; }), {}, depth_refused, depth_refused},
        {"depth_7", sprite_with([](BmpImage &i) { i.bits_per_pixel = 7; }), {}, depth_refused, depth_refused},
        {"depth_48", sprite_with([](BmpImage &i) { i.bits_per_pixel = 48; }), {}, depth_refused, depth_refused},
        {"depth_64", sprite_with([](BmpImage &i) { i.bits_per_pixel = 64; }), {}, depth_refused, depth_refused},
        {"depth_65535",
         sprite_with([](BmpImage &i) { i.bits_per_pixel = 65535; }),
         {},
         depth_refused,
         depth_refused},
        {"width_0", sprite_with([](BmpImage &i) { i.width = 0; }), {}, cannot_load, cannot_load},
        {"width_negative", sprite_with([](BmpImage &i) { i.width = -32; }), {}, cannot_load, cannot_load},
        {"height_negative_top_down", bmp_bytes(palettized_bmp(32, -32, 8, 256)), {}, runs_at_8, runs_at_8},
        {"height_int_min",
         sprite_with([](BmpImage &i) { i.height = INT32_MIN; }),
         {},
         height_refused,
         height_refused},
        {"width_0x7fffffff",
         sprite_with([](BmpImage &i) { i.width = 0x7fffffff; }),
         {},
         pixels_truncated,
         pixels_truncated},
        {"size_65536x65536",
         sprite_with([](BmpImage &i) {
             // The product is 2 to the power 32, which becomes 0 in 32-bit arithmetic. A size
             // check done in 32 bits would find nothing missing, yet the row expects the pixel
             // data to be reported as truncated.
             i.width = 65536;
             i.height = 65536;
         }),
         {},
         pixels_truncated,
         pixels_truncated},
        {"truncated_header", truncated(valid, 30), {}, header_truncated, header_truncated},
        {"truncated_pixels", truncated(valid, valid.size() - 500), {}, pixels_truncated, pixels_truncated},
        {"data_offset_past_end",
         sprite_with([](BmpImage &i) { i.data_offset = 100000; }),
         {},
         pixels_truncated,
         pixels_truncated},
        {"os2_rows_past_end",
         std::string(os2_rows_past_end, sizeof os2_rows_past_end - 1),
         {},
         pixels_truncated,
         pixels_truncated},
        {"image_is_a_fifo", "", {}, not_regular, not_regular, 0, false, true},
        {"rle8", rle8_sprite(), {}, cannot_load, runs_at_8},
        {"bad_magic", sprite_with([](BmpImage &i) { i.magic = "MB"; }), {}, cannot_load, cannot_load},
        {"empty_file", "", {}, cannot_load, cannot_load},
        {"sprite_larger_than_screen", valid, {"-width", "20", "-height", "10"}, runs_at_8, runs_at_8},
        {"huge_screen",
         valid,
         {"-width", "65536", "-height", "65536"},
         wide_scanline("65536x65536"),
         wide_scanline("65536x65536")},
        {"scanline_wraps_pitch_to_0",
         valid,
         {"-width", "16384", "-height", "40", "-bpp", "32"},
         wide_scanline("16384x40"),
         wide_scanline("16384x40")},
        {"widest_scanline", valid, {"-width", "16383", "-height", "40", "-bpp", "32"}, runs_at_32, runs_at_32},
        {"tiny_screen", valid, {"-width", "1", "-height", "1"}, runs_at_8, runs_at_8},
        {"screen_wider_than_coordinates",
         valid,
         {"-width", "60000", "-height", "40", "200"},
         beyond_coordinates("60000x40"),
         beyond_coordinates("60000x40")},
        {"screen_taller_than_coordinates",
         valid,
         {"-width", "40", "-height", "40000"},
         beyond_coordinates("40x40000"),
         beyond_coordinates("40x40000")},
        // Our guard lets it through; sdl12-compat finds the window too large.
        {"widest_placeable_screen",
         valid,
         {"-width", "32767", "-height", "40"},
         runs_at_8,
         mode_refused("Couldn't set 32767x40 video mode: ")},
        {"depth_15_screen",
         valid,
         {"-bpp", "15"},
         mode_refused("Couldn't set 640x480 video mode: the dummy video driver"),
         mode_refused("Couldn't set 640x480 video mode: ")},
        {"depth_271_screen",
         valid,
         {"-bpp", "271"},
         mode_refused("Couldn't set 640x480 video mode: the dummy video driver"),
         mode_refused("Couldn't set 640x480 video mode: ")},
        {"no_sprites", valid, {"0"}, runs_at_8, runs_at_8},
        {"one_sprite", valid, {"1"}, runs_at_8, runs_at_8},
        {"count_beyond_memory", valid, {"100000000"}, no_memory, no_memory, 1ul << 30},
        {"deep_working_directory", valid, {}, runs_at_8, runs_at_8, 0, true},
    };
}

INSTANTIATE_TEST_SUITE_P(Table, HostileInput, testing::ValuesIn(hostile_cases()),
                         [](const testing::TestParamInfo<HostileCase> &test) {
                             // The row's name becomes part of the test's name, so it must be
                             // unique and use only letters, digits and underscores.
                             return std::string(test.param.name);
                         });

} // namespace
