/* Scripted input: key presses and left clicks pushed after given frames, so
   that the program's next event poll reads them; each is let go (key or
   button up) after the frame that follows. */
#include "probe/probe.h"

#include <stdlib.h>

#include <SDL.h>

/* A script is parsed once at start-up into a fixed table, and after each presented frame the table
   is scanned for what is due. Entries are comma-separated: "3:k32,5:c10x20" presses key 32 after
   frame 3 and releases it after frame 4, then clicks at (10, 20) after frame 5 and releases after
   frame 6. Parsing must come first, since the table is only read from then on. */
enum { INPUT_EVENTS_AT_MOST = 256 };

typedef struct ScriptedEvent {
    uint64_t frame;
    int is_click;
    int key;
    int x, y;
} ScriptedEvent;

static ScriptedEvent events[INPUT_EVENTS_AT_MOST];
static int event_count;

/* A decimal number of 0 to limit at *text, moving past it; -1 when none. */
static long long read_number(const char **text, unsigned long long limit)
{
    if (**text < '0' || **text > '9')
        return -1;
    char *end;
    unsigned long long value = strtoull(*text, &end, 10);
    *text = end;
    /* A number too long for strtoull comes back as its largest value, so it fails the limit too. */
    return value > limit ? -1 : (long long)value;
}

/* The sweep has checked the script; text it did not write drops it whole. */
int input_start(const char *script)
{
    const char *at = script;
    if (!at || !*at)
        return 0;
    while (event_count < INPUT_EVENTS_AT_MOST) {
        ScriptedEvent event = {0, 0, 0, 0, 0};
        long long frame = read_number(&at, 1ull << 40);
        /* Frames count from 1, so 0 is refused here along with a missing number. */
        if (frame < 1 || *at++ != ':')
            break;
        event.frame = (uint64_t)frame;
        char kind = *at++;
        if (kind == 'k') {
            long long key = read_number(&at, SDLK_LAST - 1);
            if (key < 1)
                break;
            event.key = (int)key;
        } else if (kind == 'c') {
            long long x = read_number(&at, 32767);
            if (x < 0 || *at++ != 'x')
                break;
            long long y = read_number(&at, 32767);
            if (y < 0)
                break;
            event.is_click = 1;
            event.x = (int)x;
            event.y = (int)y;
        } else {
            break;
        }
        events[event_count++] = event;
        /* Only the end of the text right after a complete entry succeeds; a trailing comma leads
           to another read, which fails. */
        if (*at == '\0')
            return 1;
        if (*at++ != ',')
            break;
    }
    /* Entries already stored are dropped too, so a bad script, or one with more than 256 entries,
       plays nothing. */
    event_count = 0;
    return 0;
}

static void push_key(int key, int down)
{
    SDL_Event event;
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.type = event.type;
    event.key.which = 0;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = 0;
    event.key.keysym.sym = (SDLKey)key;
    event.key.keysym.mod = KMOD_NONE;
    event.key.keysym.unicode = (Uint16)(down && key < 128 ? key : 0);
    SDL_PushEvent(&event);
}

static void push_click(int x, int y, int down)
{
    SDL_Event event;
    /* The pointer is moved to the spot before the press; the release needs no second move. */
    if (down) {
        event.type = SDL_MOUSEMOTION;
        event.motion.type = SDL_MOUSEMOTION;
        event.motion.which = 0;
        event.motion.state = 0;
        event.motion.x = (Uint16)x;
        event.motion.y = (Uint16)y;
        event.motion.xrel = 0;
        event.motion.yrel = 0;
        SDL_PushEvent(&event);
    }
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.type = event.type;
    event.button.which = 0;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.button.x = (Uint16)x;
    event.button.y = (Uint16)y;
    SDL_PushEvent(&event);
}

void input_presented(uint64_t frame)
{
    for (int i = 0; i < event_count; ++i) {
        const ScriptedEvent *event = &events[i];
        /* Events are pushed in script order: with "5:k32,6:k32", frame 6 releases the first press
           before making the second. */
        if (event->frame != frame && event->frame + 1 != frame)
            continue;
        int down = event->frame == frame;
        if (event->is_click)
            push_click(event->x, event->y, down);
        else
            push_key(event->key, down);
    }
}
