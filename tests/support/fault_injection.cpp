// A fault-injection library, preloaded into the real program by the tests:
// fails SDL calls and allocations, fixes clock readings, injects events,
// reports chosen video capabilities and logs what the program asked for.
// Only calls made by the program's own code are touched; SDL's calls into
// itself and the C library's stay as they are. Set through the environment:
//   SPRITEBENCH_FAULT_SDL_INIT=FLAGS      SDL_Init(FLAGS) fails
//   SPRITEBENCH_FAULT_DISPLAY_FORMAT=1    SDL_DisplayFormat fails
//   SPRITEBENCH_FAULT_MALLOC=SIZE:N       the N-th malloc(SIZE) fails
//   SPRITEBENCH_FAULT_TICKS=T1,T2,...     SDL_GetTicks gives these, the last one repeated
//   SPRITEBENCH_FAULT_EVENTS=F:TYPE,...;F:TYPE,...
//                                         at the first poll after F presented frames,
//                                         these events are pushed into SDL's queue
//   SPRITEBENCH_FAULT_VIDEO_INFO=CC,FILL,KB   blit_hw_CC, blit_fill, video_mem reported
//   SPRITEBENCH_FAULT_LOG=PATH            "mode WxHxD 0xFLAGS" per SDL_SetVideoMode, and at
//                                         exit "presents=P", "polls=Q", "user_events=U" lines
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dlfcn.h>
#include <link.h>

#include <SDL.h>

namespace {

// ---- Which code called: the program's own segments ----

struct Segment {
    uintptr_t start, end;
};
Segment program_segments[16];
int program_segment_count;

int note_program_segments(dl_phdr_info *info, size_t, void *)
{
    for (int i = 0; i < info->dlpi_phnum && program_segment_count < 16; ++i) {
        const ElfW(Phdr) &header = info->dlpi_phdr[i];
        if (header.p_type != PT_LOAD)
            continue;
        // Segment addresses in the header are relative to where the object was loaded, so the load
        // address is added to make them comparable with return addresses.
        uintptr_t start = info->dlpi_addr + header.p_vaddr;
        program_segments[program_segment_count++] = Segment{start, start + header.p_memsz};
    }
    return 1; // the first object listed is the program
}

// Tells whether a return address lies in one of the noted segments, the end being exclusive. Until
// start_faults has filled the table, the answer is false.
bool from_program(const void *return_address)
{
    uintptr_t address = reinterpret_cast<uintptr_t>(return_address);
    for (int i = 0; i < program_segment_count; ++i) {
        if (address >= program_segments[i].start && address < program_segments[i].end)
            return true;
    }
    return false;
}

// This has to be a macro: expanded inside an interposed function, it yields that function's return
// address, while in a helper function it would yield an address within this library.
#define CALLED_BY_PROGRAM() from_program(__builtin_return_address(0))

// Finds the definition that follows this library in the search order. Calling the function by its
// plain name would come back to the replacement here and recurse.
template <typename Function> Function next(const char *name)
{
    return reinterpret_cast<Function>(dlsym(RTLD_NEXT, name));
}

// ---- Settings ----

const char *setting(const char *name)
{
    const char *value = getenv(name);
    return value && *value ? value : nullptr;
}

// These stay zero until start_faults has read the settings, so allocations made while the process
// is still loading pass straight through malloc below.
size_t failing_size;
unsigned long failing_occurrence;
unsigned long occurrences_seen;

Uint32 ticks[64];
int tick_count, ticks_given;

struct Injection {
    unsigned long after_frames;
    Uint8 types[16];
    int type_count;
    bool done;
};
Injection injections[8];
int injection_count;

bool replace_video_info;
SDL_VideoInfo reported_info;

FILE *log_file;
unsigned long presents, polls, user_events;

// Parses the event setting into injections: "2:7,8;5:9" gives types 7 and 8 after 2 frames, and
// type 9 after 5. At most 8 injections are taken. The entries start out zeroed, as the array is
// static, so type_count can be counted up directly.
void read_events(const char *text)
{
    while (text && *text && injection_count < 8) {
        Injection &injection = injections[injection_count++];
        char *end;
        injection.after_frames = strtoul(text, &end, 10);
        text = *end == ':' ? end + 1 : end;
        while (*text && *text != ';' && injection.type_count < 16) {
            injection.types[injection.type_count++] = static_cast<Uint8>(strtoul(text, &end, 10));
            text = *end == ',' ? end + 1 : end;
        }
        if (*text == ';')
            ++text;
    }
}

// Runs before the program's main, so the segments are known and the settings parsed by the time
// the program makes its first call.
__attribute__((constructor)) void start_faults()
{
    dl_iterate_phdr(note_program_segments, nullptr);
    if (const char *text = setting("SPRITEBENCH_FAULT_MALLOC")) {
        char *end;
        failing_size = strtoul(text, &end, 10);
        // "64:3" fails the third matching malloc(64); "64" alone fails the first.
        failing_occurrence = *end == ':' ? strtoul(end + 1, nullptr, 10) : 1;
    }
    for (const char *text = setting("SPRITEBENCH_FAULT_TICKS"); text && tick_count < 64;) {
        char *end;
        Uint32 reading = static_cast<Uint32>(strtoul(text, &end, 0));
        // No digits were read, so the list ends here: "10,20,x" keeps the readings 10 and 20.
        if (end == text)
            break;
        ticks[tick_count++] = reading;
        text = *end == ',' ? end + 1 : nullptr;
    }
    read_events(setting("SPRITEBENCH_FAULT_EVENTS"));
    if (const char *text = setting("SPRITEBENCH_FAULT_VIDEO_INFO")) {
        unsigned cc = 0, fill = 0, kilobytes = 0;
        // Replacement needs all three numbers; with fewer, the program gets SDL's real
        // information.
        replace_video_info = sscanf(text, "%u,%u,%u", &cc, &fill, &kilobytes) == 3;
        reported_info.blit_hw_CC = cc & 1u;
        reported_info.blit_fill = fill & 1u;
        reported_info.video_mem = kilobytes;
    }
    if (const char *path = setting("SPRITEBENCH_FAULT_LOG"))
        log_file = fopen(path, "a");
}

// Runs at a normal exit. A process ended by a signal writes no totals, though its mode lines are
// already in the log.
__attribute__((destructor)) void finish_faults()
{
    if (!log_file)
        return;
    fprintf(log_file, "presents=%lu\npolls=%lu\nuser_events=%lu\n", presents, polls, user_events);
    fclose(log_file);
}

} // namespace

// ---- The interposed functions ----

extern "C" void *__libc_malloc(size_t size);

extern "C" void *malloc(size_t size)
{
    // The order of the tests matters: the counter rises only for the chosen size and a call from
    // the program. Because it is compared for equality, a single call fails and later ones of that
    // size succeed again.
    if (failing_size != 0 && size == failing_size && CALLED_BY_PROGRAM() &&
        ++occurrences_seen == failing_occurrence) {
        errno = ENOMEM;
        return nullptr;
    }
    // Goes to the C library's own entry point instead of looking malloc up with dlsym, which may
    // itself allocate and end up here again.
    return __libc_malloc(size);
}

extern "C" int SDL_Init(Uint32 flags)
{
    const char *failing = setting("SPRITEBENCH_FAULT_SDL_INIT");
    // The whole flag word must match: a setting of 0x20 fails SDL_Init(0x20) but not
    // SDL_Init(0x21).
    if (failing && strtoul(failing, nullptr, 0) == flags) {
        SDL_SetError("injected failure of SDL_Init(0x%x)", flags);
        return -1;
    }
    return next<int (*)(Uint32)>("SDL_Init")(flags);
}

extern "C" SDL_Surface *SDL_DisplayFormat(SDL_Surface *surface)
{
    if (setting("SPRITEBENCH_FAULT_DISPLAY_FORMAT") && CALLED_BY_PROGRAM()) {
        SDL_SetError("injected failure of SDL_DisplayFormat");
        return nullptr;
    }
    return next<SDL_Surface *(*)(SDL_Surface *)>("SDL_DisplayFormat")(surface);
}

extern "C" Uint32 SDL_GetTicks(void)
{
    if (tick_count > 0 && CALLED_BY_PROGRAM()) {
        // With readings 5 and 9, successive calls return 5, 9, 9, and so on; ticks_given stops at
        // tick_count, so the index stays within the list.
        int index = ticks_given < tick_count ? ticks_given++ : tick_count - 1;
        return ticks[index];
    }
    return next<Uint32 (*)(void)>("SDL_GetTicks")();
}

extern "C" int SDL_PollEvent(SDL_Event *event)
{
    bool ours = CALLED_BY_PROGRAM();
    if (ours) {
        ++polls;
        // Due events are pushed before the real poll below, so this same call can already return
        // one. An injection with after_frames 0 is due at the program's first poll.
        for (int i = 0; i < injection_count; ++i) {
            Injection &injection = injections[i];
            if (injection.done || presents < injection.after_frames)
                continue;
            // Without this mark the events would be pushed again at every later poll, as presents
            // never falls.
            injection.done = true;
            for (int t = 0; t < injection.type_count; ++t) {
                SDL_Event pushed;
                memset(&pushed, 0, sizeof pushed);
                pushed.type = injection.types[t];
                if (pushed.type == SDL_MOUSEBUTTONDOWN) {
                    pushed.button.button = SDL_BUTTON_LEFT;
                    pushed.button.state = SDL_PRESSED;
                }
                SDL_PushEvent(&pushed);
            }
        }
    }
    int result = next<int (*)(SDL_Event *)>("SDL_PollEvent")(event);
    // Counts user events the program actually received, whoever pushed them; the null check guards
    // the look at the type.
    if (ours && result && event && event->type == SDL_USEREVENT)
        ++user_events;
    return result;
}

extern "C" void SDL_UpdateRects(SDL_Surface *screen, int count, SDL_Rect *rects)
{
    // The caller check keeps an update that SDL makes while carrying out SDL_Flip from counting
    // the same frame twice.
    if (CALLED_BY_PROGRAM())
        ++presents;
    next<void (*)(SDL_Surface *, int, SDL_Rect *)>("SDL_UpdateRects")(screen, count, rects);
}

extern "C" int SDL_Flip(SDL_Surface *screen)
{
    if (CALLED_BY_PROGRAM())
        ++presents;
    return next<int (*)(SDL_Surface *)>("SDL_Flip")(screen);
}

extern "C" const SDL_VideoInfo *SDL_GetVideoInfo(void)
{
    const SDL_VideoInfo *real = next<const SDL_VideoInfo *(*)(void)>("SDL_GetVideoInfo")();
    if (!replace_video_info || !CALLED_BY_PROGRAM())
        return real;
    // Static, because the program keeps a pointer to it after the return. SDL's own structure is
    // left unchanged: it is copied afresh at each call and three fields are then replaced.
    static SDL_VideoInfo info;
    if (real)
        info = *real;
    info.blit_hw_CC = reported_info.blit_hw_CC;
    info.blit_fill = reported_info.blit_fill;
    info.video_mem = reported_info.video_mem;
    return &info;
}

extern "C" SDL_Surface *SDL_SetVideoMode(int width, int height, int bits_per_pixel, Uint32 flags)
{
    // Logged before the real call, so a mode that SDL refuses appears too; the flush keeps the
    // line even if the program is killed later.
    if (log_file && CALLED_BY_PROGRAM()) {
        fprintf(log_file, "mode %dx%dx%d 0x%08x\n", width, height, bits_per_pixel, flags);
        fflush(log_file);
    }
    return next<SDL_Surface *(*)(int, int, int, Uint32)>("SDL_SetVideoMode")(width, height, bits_per_pixel, flags);
}
