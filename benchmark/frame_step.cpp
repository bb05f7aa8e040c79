// Moves the sprite population one step, draws it and hands the frame over.
#include "benchmark/frame_step.h"

#include <cmath>

#include "benchmark/sprite_field.h"

Uint64 marker_phase = 0;

/*
 * One pixel along the axis; a step that leaves [0, limit) is taken back
 * with the velocity reversed, so the sprite turns where it stood.
 */
static inline void move_along(Sint16 *coordinate, Sint16 *velocity, int limit)
{
    *coordinate = static_cast<Sint16>(*coordinate + *velocity);
    if (*coordinate < 0 || *coordinate >= limit) {
        *velocity = static_cast<Sint16>(-*velocity);
        *coordinate = static_cast<Sint16>(*coordinate + *velocity);
    }
}

/*
 * The marker's multiplier is 3.1459, not pi: every frame adds a little over
 * 4 pi to the sine's argument, so the bar drifts slowly across the screen
 * and shows that the pages really flip.
 */
static void draw_flip_marker(SDL_Surface *screen)
{
    Uint32 colour = SDL_MapRGB(screen->format, 255, 0, 0);
    double x = ((sin(static_cast<double>(2 * marker_phase) * 3.1459) + 1.0) * (screen->w - 20)) * 0.5;
    SDL_Rect bar;
    bar.x = static_cast<Sint16>(static_cast<int>(x));
    bar.y = 0;
    bar.w = 20;
    bar.h = static_cast<Uint16>(screen->h);
    SDL_FillRect(screen, &bar, colour);
    marker_phase += 2;
}

void advance_frame(SDL_Surface *screen, Uint32 background_pixel)
{
    SpriteField *field = &sprite_field;
    int updated = 0;

    if (field->sprites_visible)
        SDL_FillRect(screen, NULL, background_pixel);

    int x_limit = screen->w - field->sprite_width;
    int y_limit = screen->h - field->sprite_height;
    for (int i = 0; i < field->count; ++i) {
        SDL_Rect *position = &field->positions[i];
        SDL_Rect *velocity = &field->velocities[i];
        move_along(&position->x, &velocity->x, x_limit);
        move_along(&position->y, &velocity->y, y_limit);

        SDL_Rect area = *position;
        SDL_UpperBlit(field->sprite, NULL, screen, &area);
        field->update_rects[updated++] = area;
    }

    if (screen->flags & SDL_DOUBLEBUF) {
        draw_flip_marker(screen);
        SDL_Flip(screen);
    } else {
        SDL_UpdateRects(screen, updated, field->update_rects);
    }
    field->sprites_visible = true;
}
