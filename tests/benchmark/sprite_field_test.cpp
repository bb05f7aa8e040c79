// Loading of the sprite image and placement of the sprite population.
#include <climits>
#include <set>
#include <utility>
#include <ostream>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>

#include "tests/support/fixtures.h"
#include "benchmark/sprite_field.h"

namespace {

// Tests how a sprite image becomes sprite_field.sprite and how create_sprite_field then fills the
// position, velocity and update arrays. The loading tests go through load_capturing and check its
// result, message and SDL error beside the surface. The population tests put a blank surface into
// sprite_field.sprite themselves, so they need no image file. All of them work on the one global
// sprite_field, so what a test puts there has to be released with free_sprite_field before the
// next starts.
class SpriteLoading : public testing::Test {
protected:
    TempDir dir;
    DummyScreen video{64, 64, 32};
    // Runs before the members are destroyed, so the sprite goes while the screen still exists, and
    // also after an ASSERT has ended the test body early.
    void TearDown() override { free_sprite_field(); }
};

TEST_F(SpriteLoading, PalettizedImageIsKeyedOnItsTopLeftIndex)
{
    write_palettized_bmp(dir.file("icon.bmp"), 8, 8, 7, 3);
    ASSERT_EQ(load_capturing(dir.file("icon.bmp")).result, 0);
    SDL_Surface *sprite = sprite_field.sprite;
    ASSERT_NE(sprite, nullptr);
    EXPECT_TRUE(sprite->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(sprite->format->BitsPerPixel, 32) << "converted to the screen's format";
    // Palette entry 7 of the fixture is (7, 248, 21); index 3 would be (3, 252, 9).
    EXPECT_EQ(sprite->format->colorkey, SDL_MapRGB(sprite->format, 7, 248, 21));
}

TEST_F(SpriteLoading, TrueColourImageIsKeyedOnZero)
{
    write_true_colour_bmp(dir.file("icon.bmp"), 8, 8, 7, 80, 200);
    ASSERT_EQ(load_capturing(dir.file("icon.bmp")).result, 0);
    EXPECT_TRUE(sprite_field.sprite->flags & SDL_SRCCOLORKEY);
    EXPECT_EQ(sprite_field.sprite->format->colorkey, SDL_MapRGB(sprite_field.sprite->format, 0, 0, 0));
}

TEST_F(SpriteLoading, UnloadableFileIsReportedWithoutLineEnd)
{
    write_file(dir.file("text.bmp"), "this is not a bitmap\n");
    // Nothing writes icon.bmp here, so the two names cover a missing file and one whose content is
    // no bitmap.
    for (std::string name : {"icon.bmp", "text.bmp"}) {
        SCOPED_TRACE(name);
        // Makes the bare name resolve inside the temporary directory, so the message is compared
        // with the name exactly as it was passed.
        ASSERT_EQ(chdir(dir.path.c_str()), 0);
        LoadOutcome outcome = load_capturing(name);
        EXPECT_EQ(outcome.result, -1);
        EXPECT_FALSE(outcome.sdl_error.empty());
        EXPECT_EQ(outcome.message, "Couldn't load " + name + ": " + outcome.sdl_error);
    }
}

TEST(SpriteConversion, FailureWithoutVideoModeIsReported)
{
    TempDir dir;
    write_palettized_bmp(dir.file("icon.bmp"), 8, 8, 1, 2);
    // Video is started but no mode is set: the bitmap itself loads, and the step that fails is the
    // conversion to the screen's format.
    start_dummy_video();
    LoadOutcome outcome = load_capturing(dir.file("icon.bmp"));
    SDL_Quit();
    EXPECT_EQ(outcome.result, -1);
    // Unlike the "Couldn't load" message, this one ends in a newline.
    EXPECT_EQ(outcome.message, "Couldn't convert background: " + outcome.sdl_error + "\n");
    EXPECT_EQ(sprite_field.sprite, nullptr);
}

struct PopulationCase {
    const char *name;
    int screen_width, screen_height;
    int sprite_width, sprite_height;
    int count;
    // The expected max is |screen - sprite| - 1, or 0 when both are equal: 640 - 32 gives 607, and
    // 20 - 32 = -12 gives 11.
    int max_x, max_y; // positions lie in [0, max]
};

void PrintTo(const PopulationCase &c, std::ostream *os)
{
    *os << c.name;
}

class Population : public testing::TestWithParam<PopulationCase> {};

TEST_P(Population, PlacesEverySpriteInRangeAndMoving)
{
    const PopulationCase &c = GetParam();
    DummyScreen video(c.screen_width, c.screen_height, 32);
    sprite_field.sprite = SDL_CreateRGBSurface(SDL_SWSURFACE, c.sprite_width, c.sprite_height, 32, 0, 0, 0, 0);
    ASSERT_NE(sprite_field.sprite, nullptr);

    ASSERT_EQ(create_sprite_field(video.screen, c.count), 0);
    EXPECT_EQ(sprite_field.count, c.count);
    EXPECT_EQ(sprite_field.sprite_width, c.sprite_width);
    EXPECT_EQ(sprite_field.sprite_height, c.sprite_height);
    // The three arrays lie end to end in one block: with 2000 sprites, velocities start at element
    // 2000 and update_rects at 4000. With no sprites all three pointers are equal.
    EXPECT_EQ(sprite_field.velocities, sprite_field.positions + c.count);
    EXPECT_EQ(sprite_field.update_rects, sprite_field.positions + 2 * c.count);
    std::set<std::pair<int, int>> headings;
    for (int i = 0; i < c.count; ++i) {
        const SDL_Rect &p = sprite_field.positions[i];
        const SDL_Rect &v = sprite_field.velocities[i];
        ASSERT_TRUE(p.x >= 0 && p.x <= c.max_x && p.y >= 0 && p.y <= c.max_y)
            << "sprite " << i << " at " << p.x << "," << p.y;
        ASSERT_EQ(p.w, c.sprite_width);
        ASSERT_EQ(p.h, c.sprite_height);
        ASSERT_TRUE(v.x >= -1 && v.x <= 1 && v.y >= -1 && v.y <= 1);
        ASSERT_FALSE(v.x == 0 && v.y == 0) << "sprite " << i << " never moves";
        headings.insert({v.x, v.y});
    }
    // Among thousands of sprites every one of the eight headings turns up.
    if (c.count >= 2000) {
        // Three values for x times three for y, less the excluded (0, 0), leave eight.
        EXPECT_EQ(headings.size(), 8u);
    }
    free_sprite_field();
}

INSTANTIATE_TEST_SUITE_P(
    Table, Population,
    testing::Values(PopulationCase{"larger_screen", 640, 480, 32, 32, 2000, 607, 447},
                    PopulationCase{"screen_as_large_as_sprite", 32, 32, 32, 32, 200, 0, 0},
                    PopulationCase{"screen_as_wide_as_sprite", 32, 100, 32, 32, 200, 0, 67},
                    PopulationCase{"screen_narrower_than_sprite", 20, 480, 32, 32, 2000, 11, 447},
                    PopulationCase{"no_sprites", 640, 480, 32, 32, 0, 0, 0}),
    [](const testing::TestParamInfo<PopulationCase> &test) { return std::string(test.param.name); });

TEST(PopulationMemory, BlockThatCannotBeHadChangesNothing)
{
    DummyScreen video(64, 64, 32);
    sprite_field.sprite = SDL_CreateRGBSurface(SDL_SWSURFACE, 8, 8, 32, 0, 0, 0, 0);
    ASSERT_EQ(create_sprite_field(video.screen, 3), 0);
    // Kept to show that a refused call neither replaces the block nor changes the count that
    // locates the arrays within it.
    SDL_Rect *block = sprite_field.positions;

    // Negative counts cannot be described; INT_MAX sprites need about 51 GB.
    for (int count : {-1, INT_MIN}) {
        EXPECT_EQ(create_sprite_field(video.screen, count), -1);
        EXPECT_EQ(sprite_field.count, 3);
        EXPECT_EQ(sprite_field.positions, block);
    }
    free_sprite_field();
}

} // namespace
