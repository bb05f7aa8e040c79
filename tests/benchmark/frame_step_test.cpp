// One frame: bouncing at the edges, clipped update rectangles, clearing, the flip marker.
#include <ostream>
#include <string>
#include <vector>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "benchmark/frame_step.h"
#include "tests/support/present_spy.h"
#include "benchmark/sprite_field.h"

namespace {

// Works on 32-bit surfaces only: the pitch is in bytes, and dividing by 4 turns it into pixels.
// The pitch is used rather than the width because rows may be padded. The caller keeps x and y
// inside the surface, as nothing is checked here.
Uint32 pixel_at(SDL_Surface *surface, int x, int y)
{
    return static_cast<Uint32 *>(surface->pixels)[y * surface->pitch / 4 + x];
}

// Puts one sprite of the given size on the field, with a block of our own.
struct OneSprite {
    // Holds position, velocity and update rectangle, in that order. The global field points into
    // this vector, so it must not be resized while the field is in use.
    std::vector<SDL_Rect> block = std::vector<SDL_Rect>(3);
    // Fills the global sprite_field, so only one of these may be alive at a time. The tests
    // declare it after the screen, which means it is destroyed before the screen is.
    OneSprite(SDL_Surface *screen, int width, int height, SDL_Rect position, SDL_Rect velocity)
    {
        sprite_field.sprite = SDL_CreateRGBSurface(SDL_SWSURFACE, width, height, 32, 0xff0000, 0xff00, 0xff, 0);
        SDL_FillRect(sprite_field.sprite, NULL, SDL_MapRGB(sprite_field.sprite->format, 0, 0, 255));
        sprite_field.sprite_width = static_cast<Uint16>(width);
        sprite_field.sprite_height = static_cast<Uint16>(height);
        sprite_field.count = 1;
        sprite_field.positions = &block[0];
        sprite_field.velocities = &block[1];
        sprite_field.update_rects = &block[2];
        // With this flag false the next advance_frame counts as the first one and does not clear
        // the screen.
        sprite_field.sprites_visible = false;
        // The rows give a position without a size, so the size is filled in here; the frame step
        // is later checked to have kept it.
        position.w = static_cast<Uint16>(width);
        position.h = static_cast<Uint16>(height);
        block[0] = position;
        block[1] = velocity;
        (void)screen;
    }
    ~OneSprite()
    {
        // The surface is freed before the reset, which would drop the only pointer to it. The
        // reset also removes the pointers into block before the vector goes away.
        SDL_FreeSurface(sprite_field.sprite);
        sprite_field = SpriteField{};
    }
};

// The casts let the tables use plain ints, including negative velocities, for SDL's 16-bit fields.
// Positions and velocities leave the size at 0.
SDL_Rect rect(int x, int y, int w = 0, int h = 0)
{
    SDL_Rect r;
    r.x = static_cast<Sint16>(x);
    r.y = static_cast<Sint16>(y);
    r.w = static_cast<Uint16>(w);
    r.h = static_cast<Uint16>(h);
    return r;
}

// One sprite's start and the state expected after each of two frames. The second frame shows that
// a reversed velocity is really used: from x = 89 with velocity 1 the sprite would reach 90, so it
// stays at 89 with velocity -1 and stands at 88 a frame later.
struct StepCase {
    const char *name;
    int screen_width, screen_height, sprite_size;
    SDL_Rect start, velocity;
    SDL_Rect after_one, velocity_after_one; // position and velocity after a frame
    SDL_Rect after_two;                     // position after a second frame
    // Clipped to the screen: a 40-pixel sprite at (5, 3) on a 32x24 screen leaves 32 - 5 = 27 by
    // 24 - 3 = 21 pixels.
    SDL_Rect drawn;                         // update rectangle of the first frame
};

void PrintTo(const StepCase &c, std::ostream *os)
{
    *os << c.name;
}

class FrameStep : public testing::TestWithParam<StepCase> {};

TEST_P(FrameStep, MovesBouncesAndRecordsTheDrawnArea)
{
    const StepCase &c = GetParam();
    DummyScreen video(c.screen_width, c.screen_height, 32);
    OneSprite field(video.screen, c.sprite_size, c.sprite_size, c.start, c.velocity);

    advance_frame(video.screen, 0);
    // These are references into the field's block, so after the second frame p shows the new
    // position without being fetched again.
    const SDL_Rect &p = sprite_field.positions[0];
    const SDL_Rect &v = sprite_field.velocities[0];
    const SDL_Rect &u = sprite_field.update_rects[0];
    EXPECT_EQ(p.x, c.after_one.x);
    EXPECT_EQ(p.y, c.after_one.y);
    EXPECT_EQ(v.x, c.velocity_after_one.x);
    EXPECT_EQ(v.y, c.velocity_after_one.y);
    EXPECT_EQ(p.w, c.sprite_size) << "size kept";
    EXPECT_EQ(u.x, c.drawn.x);
    EXPECT_EQ(u.y, c.drawn.y);
    EXPECT_EQ(u.w, c.drawn.w);
    EXPECT_EQ(u.h, c.drawn.h);
    // A rectangle without area has no pixel of its own to read.
    if (u.w && u.h) {
        EXPECT_EQ(pixel_at(video.screen, u.x, u.y), SDL_MapRGB(video.screen->format, 0, 0, 255))
            << "the sprite was blitted where the rectangle says";
    }

    advance_frame(video.screen, 0);
    EXPECT_EQ(p.x, c.after_two.x);
    EXPECT_EQ(p.y, c.after_two.y);
}

// On a 100x80 screen a 10-pixel sprite may stand at x in [0, 89], y in [0, 69].
INSTANTIATE_TEST_SUITE_P(
    Table, FrameStep,
    testing::Values(StepCase{"free_move", 100, 80, 10, rect(40, 30), rect(1, -1), rect(41, 29), rect(1, -1),
                             rect(42, 28), rect(41, 29, 10, 10)},
                    StepCase{"right_edge", 100, 80, 10, rect(89, 30), rect(1, 0), rect(89, 30), rect(-1, 0),
                             rect(88, 30), rect(89, 30, 10, 10)},
                    StepCase{"left_edge", 100, 80, 10, rect(0, 30), rect(-1, 1), rect(0, 31), rect(1, 1),
                             rect(1, 32), rect(0, 31, 10, 10)},
                    StepCase{"bottom_edge", 100, 80, 10, rect(5, 69), rect(1, 1), rect(6, 69), rect(1, -1),
                             rect(7, 68), rect(6, 69, 10, 10)},
                    StepCase{"top_edge", 100, 80, 10, rect(5, 0), rect(0, -1), rect(5, 0), rect(0, 1), rect(5, 1),
                             rect(5, 0, 10, 10)},
                    StepCase{"zero_velocity_keeps_coordinate", 100, 80, 10, rect(7, 9), rect(0, 1), rect(7, 10),
                             rect(0, 1), rect(7, 11), rect(7, 10, 10, 10)},
                    StepCase{"sprite_as_large_as_screen", 40, 40, 40, rect(0, 0), rect(1, -1), rect(0, 0),
                             rect(-1, 1), rect(0, 0), rect(0, 0, 40, 40)},
                    StepCase{"sprite_larger_than_screen_stays_and_is_clipped", 32, 24, 40, rect(5, 3), rect(1, 1),
                             rect(5, 3), rect(-1, -1), rect(5, 3), rect(5, 3, 27, 21)}),
    [](const testing::TestParamInfo<StepCase> &test) { return std::string(test.param.name); });

TEST(FrameClearing, FirstFrameIsNotClearedLaterOnesAre)
{
    DummyScreen video(64, 48, 32);
    OneSprite field(video.screen, 8, 8, rect(0, 0), rect(1, 1));
    // With no sprites to draw, only clearing can change the pixel that is watched.
    sprite_field.count = 0;
    Uint32 white = SDL_MapRGB(video.screen->format, 255, 255, 255);
    Uint32 black = SDL_MapRGB(video.screen->format, 0, 0, 0);
    SDL_FillRect(video.screen, NULL, white);

    advance_frame(video.screen, black);
    EXPECT_EQ(pixel_at(video.screen, 40, 40), white);
    // The flag is set even though no sprite was drawn, and it makes the next frame clear.
    EXPECT_TRUE(sprite_field.sprites_visible);

    advance_frame(video.screen, black);
    EXPECT_EQ(pixel_at(video.screen, 40, 40), black);
}

// Where the red flip marker stands on the top row of a 32-bit screen.
struct Bar {
    // Stays -1 when the row has no red pixel.
    int x = -1;
    int width = 0;
};

// Measures from the first red pixel to the last, so red at 310 to 329 gives x = 310 and width 329
// - 310 + 1 = 20. A gap between two red stretches would be counted in the width.
Bar red_bar(SDL_Surface *screen)
{
    Uint32 red = SDL_MapRGB(screen->format, 255, 0, 0);
    Bar bar;
    for (int x = 0; x < screen->w; ++x) {
        if (pixel_at(screen, x, 0) == red) {
            if (bar.x < 0)
                bar.x = x;
            bar.width = x - bar.x + 1;
        }
    }
    return bar;
}

TEST(FlipMarker, SweepsAcrossADoubleBufferedScreen)
{
    DummyScreen video(640, 480, 32);
    // The dummy driver grants no double buffering; the frame step only looks
    // at the flag, and the flip itself is recorded, not performed.
    video.screen->flags |= SDL_DOUBLEBUF;
    // The recorded calls and the marker phase are globals that outlive a test, so both are reset
    // before counting.
    present_calls = PresentCalls{};
    OneSprite field(video.screen, 8, 8, rect(0, 0), rect(1, 1));
    sprite_field.count = 0;
    marker_phase = 0;
    Uint32 red = SDL_MapRGB(video.screen->format, 255, 0, 0);

    std::vector<int> bars;
    for (int frame = 0; frame < 6; ++frame) {
        advance_frame(video.screen, 0);
        Bar bar = red_bar(video.screen);
        // This also shows that the previous bar was erased: with the bars at 310 and 315 both on
        // screen, the measured width would be 25.
        EXPECT_EQ(bar.width, 20) << "frame " << frame;
        EXPECT_EQ(pixel_at(video.screen, bar.x, 479), red) << "the bar spans the whole height";
        bars.push_back(bar.x);
    }
    // The phase starts at 0 and grows by 2 a frame. Phase 0 gives (0 + 1) * 310 = 310; phase 2
    // gives sin(4 * 3.1459), about 0.0172, hence 315.3, cut to 315.
    EXPECT_EQ(bars, (std::vector<int>{310, 315, 320, 326, 331, 336}));
    EXPECT_EQ(marker_phase, 12u);
    EXPECT_EQ(present_calls.flips, 6);
    // A double-buffered frame is presented by the flip alone, without rectangle updates.
    EXPECT_EQ(present_calls.updates, 0);
}

struct LongRunCase {
    const char *name;
    Uint64 phase; // the phase after frame / 2 double-buffered frames
    int bar_x;    // trunc((sin(2 * phase * 3.1459) + 1) * 620 * 0.5), in double
};

void PrintTo(const LongRunCase &c, std::ostream *os)
{
    *os << c.name;
}

class FlipMarkerAfterLongRuns : public testing::TestWithParam<LongRunCase> {};

// The phase keeps counting exactly where twice it no longer fits an int
// (after 2^29 frames) and where the phase itself would not (2^30 frames).
TEST_P(FlipMarkerAfterLongRuns, KeepsTheSweepsPositions)
{
    const LongRunCase &c = GetParam();
    DummyScreen video(640, 480, 32);
    video.screen->flags |= SDL_DOUBLEBUF;
    OneSprite field(video.screen, 8, 8, rect(0, 0), rect(1, 1));
    sprite_field.count = 0;
    // Setting the phase directly replaces the run: at 2 a frame, reaching 2^30 would take 2^29
    // frames.
    marker_phase = c.phase;
    advance_frame(video.screen, 0);
    EXPECT_NEAR(red_bar(video.screen).x, c.bar_x, 1) << "the sine may differ by a pixel";
    // Checked exactly, unlike the bar, because the count must lose nothing even at 2^40.
    EXPECT_EQ(marker_phase, c.phase + 2);
}

// The first two rows are one frame apart: twice 2^30 - 2 is 2147483644, still within an int's
// 2147483647, while twice 2^30 is 2147483648.
INSTANTIATE_TEST_SUITE_P(
    Table, FlipMarkerAfterLongRuns,
    testing::Values(LongRunCase{"last_frame_whose_doubled_phase_fits_an_int", (Uint64{1} << 30) - 2, 612},
                    LongRunCase{"doubled_phase_beyond_int", Uint64{1} << 30, 613},
                    LongRunCase{"phase_beyond_int", Uint64{1} << 31, 431},
                    LongRunCase{"phase_of_2_to_the_40", Uint64{1} << 40, 589}),
    [](const testing::TestParamInfo<LongRunCase> &test) { return std::string(test.param.name); });

TEST(FlipMarker, NotDrawnOnASingleBufferedScreen)
{
    DummyScreen video(640, 480, 32);
    OneSprite field(video.screen, 8, 8, rect(0, 0), rect(1, 1));
    sprite_field.count = 0;
    marker_phase = 0;
    advance_frame(video.screen, 0);
    advance_frame(video.screen, 0);
    // Bars for the first two frames would start at 310 and 315 and be 20 wide, so both would cover
    // x = 320; black there rules out a marker.
    EXPECT_EQ(pixel_at(video.screen, 320, 0), SDL_MapRGB(video.screen->format, 0, 0, 0));
    EXPECT_EQ(marker_phase, 0u);
}

TEST(Presentation, SingleBufferedFrameUpdatesOnlyTheSpritesRectangles)
{
    DummyScreen video(100, 80, 32);
    OneSprite field(video.screen, 10, 10, rect(20, 20), rect(1, 1));
    present_calls = PresentCalls{};
    advance_frame(video.screen, 0);
    EXPECT_EQ(present_calls.flips, 0);
    // An assertion that stops the test, because the lines below index the first recorded
    // rectangle.
    ASSERT_EQ(present_calls.rectangle_counts, std::vector<int>{1});
    // The rectangle is the sprite's place after the move, 20 + 1 = 21, not where it started.
    EXPECT_EQ(present_calls.last_rectangles[0].x, 21);
    EXPECT_EQ(present_calls.last_rectangles[0].y, 21);
    EXPECT_EQ(present_calls.last_rectangles[0].w, 10);

    sprite_field.count = 0;
    advance_frame(video.screen, 0);
    // The counts add up over both frames. The 0 shows that the empty frame still makes its update
    // call, with no rectangles.
    EXPECT_EQ(present_calls.rectangle_counts, (std::vector<int>{1, 0})) << "no sprites, no rectangles";
}

} // namespace
