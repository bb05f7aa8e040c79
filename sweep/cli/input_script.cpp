// --input: the check of a script of key presses and clicks and its
// translation into the numbers the frame probe pushes.
#include "sweep/cli/input_script.h"

#include <algorithm>
#include <cctype>
#include <utility>

#include "sweep/error.h"
#include "sweep/text.h"

namespace sweep {

namespace {

// SDL 1.2's SDLKey names (SDL_keysym.h) without "SDLK_", with their values.
const std::pair<const char *, int> key_names[] = {
    {"BACKSPACE", 8},
    {"TAB", 9},
    {"CLEAR", 12},
    {"RETURN", 13},
    {"PAUSE", 19},
    {"ESCAPE", 27},
    {"SPACE", 32},
    {"EXCLAIM", 33},
    {"QUOTEDBL", 34},
    {"HASH", 35},
    {"DOLLAR", 36},
    {"AMPERSAND", 38},
    {"QUOTE", 39},
    {"LEFTPAREN", 40},
    {"RIGHTPAREN", 41},
    {"ASTERISK", 42},
    {"PLUS", 43},
    {"COMMA", 44},
    {"MINUS", 45},
    {"PERIOD", 46},
    {"SLASH", 47},
    {"0", 48},
    {"1", 49},
    {"2", 50},
    {"3", 51},
    {"4", 52},
    {"5", 53},
    {"6", 54},
    {"7", 55},
    {"8", 56},
    {"9", 57},
    {"COLON", 58},
    {"SEMICOLON", 59},
    {"LESS", 60},
    {"EQUALS", 61},
    {"GREATER", 62},
    {"QUESTION", 63},
    {"AT", 64},
    {"LEFTBRACKET", 91},
    {"BACKSLASH", 92},
    {"RIGHTBRACKET", 93},
    {"CARET", 94},
    {"UNDERSCORE", 95},
    {"BACKQUOTE", 96},
    {"a", 97},
    {"b", 98},
    {"c", 99},
    {"d", 100},
    {"e", 101},
    {"f", 102},
    {"g", 103},
    {"h", 104},
    {"i", 105},
    {"j", 106},
    {"k", 107},
    {"l", 108},
    {"m", 109},
    {"n", 110},
    {"o", 111},
    {"p", 112},
    {"q", 113},
    {"r", 114},
    {"s", 115},
    {"t", 116},
    {"u", 117},
    {"v", 118},
    {"w", 119},
    {"x", 120},
    {"y", 121},
    {"z", 122},
    {"DELETE", 127},
    {"WORLD_0", 160},
    {"WORLD_1", 161},
    {"WORLD_2", 162},
    {"WORLD_3", 163},
    {"WORLD_4", 164},
    {"WORLD_5", 165},
    {"WORLD_6", 166},
    {"WORLD_7", 167},
    {"WORLD_8", 168},
    {"WORLD_9", 169},
    {"WORLD_10", 170},
    {"WORLD_11", 171},
    {"WORLD_12", 172},
    {"WORLD_13", 173},
    {"WORLD_14", 174},
    {"WORLD_15", 175},
    {"WORLD_16", 176},
    {"WORLD_17", 177},
    {"WORLD_18", 178},
    {"WORLD_19", 179},
    {"WORLD_20", 180},
    {"WORLD_21", 181},
    {"WORLD_22", 182},
    {"WORLD_23", 183},
    {"WORLD_24", 184},
    {"WORLD_25", 185},
    {"WORLD_26", 186},
    {"WORLD_27", 187},
    {"WORLD_28", 188},
    {"WORLD_29", 189},
    {"WORLD_30", 190},
    {"WORLD_31", 191},
    {"WORLD_32", 192},
    {"WORLD_33", 193},
    {"WORLD_34", 194},
    {"WORLD_35", 195},
    {"WORLD_36", 196},
    {"WORLD_37", 197},
    {"WORLD_38", 198},
    {"WORLD_39", 199},
    {"WORLD_40", 200},
    {"WORLD_41", 201},
    {"WORLD_42", 202},
    {"WORLD_43", 203},
    {"WORLD_44", 204},
    {"WORLD_45", 205},
    {"WORLD_46", 206},
    {"WORLD_47", 207},
    {"WORLD_48", 208},
    {"WORLD_49", 209},
    {"WORLD_50", 210},
    {"WORLD_51", 211},
    {"WORLD_52", 212},
    {"WORLD_53", 213},
    {"WORLD_54", 214},
    {"WORLD_55", 215},
    {"WORLD_56", 216},
    {"WORLD_57", 217},
    {"WORLD_58", 218},
    {"WORLD_59", 219},
    {"WORLD_60", 220},
    {"WORLD_61", 221},
    {"WORLD_62", 222},
    {"WORLD_63", 223},
    {"WORLD_64", 224},
    {"WORLD_65", 225},
    {"WORLD_66", 226},
    {"WORLD_67", 227},
    {"WORLD_68", 228},
    {"WORLD_69", 229},
    {"WORLD_70", 230},
    {"WORLD_71", 231},
    {"WORLD_72", 232},
    {"WORLD_73", 233},
    {"WORLD_74", 234},
    {"WORLD_75", 235},
    {"WORLD_76", 236},
    {"WORLD_77", 237},
    {"WORLD_78", 238},
    {"WORLD_79", 239},
    {"WORLD_80", 240},
    {"WORLD_81", 241},
    {"WORLD_82", 242},
    {"WORLD_83", 243},
    {"WORLD_84", 244},
    {"WORLD_85", 245},
    {"WORLD_86", 246},
    {"WORLD_87", 247},
    {"WORLD_88", 248},
    {"WORLD_89", 249},
    {"WORLD_90", 250},
    {"WORLD_91", 251},
    {"WORLD_92", 252},
    {"WORLD_93", 253},
    {"WORLD_94", 254},
    {"WORLD_95", 255},
    {"KP0", 256},
    {"KP1", 257},
    {"KP2", 258},
    {"KP3", 259},
    {"KP4", 260},
    {"KP5", 261},
    {"KP6", 262},
    {"KP7", 263},
    {"KP8", 264},
    {"KP9", 265},
    {"KP_PERIOD", 266},
    {"KP_DIVIDE", 267},
    {"KP_MULTIPLY", 268},
    {"KP_MINUS", 269},
    {"KP_PLUS", 270},
    {"KP_ENTER", 271},
    {"KP_EQUALS", 272},
    {"UP", 273},
    {"DOWN", 274},
    {"RIGHT", 275},
    {"LEFT", 276},
    {"INSERT", 277},
    {"HOME", 278},
    {"END", 279},
    {"PAGEUP", 280},
    {"PAGEDOWN", 281},
    {"F1", 282},
    {"F2", 283},
    {"F3", 284},
    {"F4", 285},
    {"F5", 286},
    {"F6", 287},
    {"F7", 288},
    {"F8", 289},
    {"F9", 290},
    {"F10", 291},
    {"F11", 292},
    {"F12", 293},
    {"F13", 294},
    {"F14", 295},
    {"F15", 296},
    {"NUMLOCK", 300},
    {"CAPSLOCK", 301},
    {"SCROLLOCK", 302},
    {"RSHIFT", 303},
    {"LSHIFT", 304},
    {"RCTRL", 305},
    {"LCTRL", 306},
    {"RALT", 307},
    {"LALT", 308},
    {"RMETA", 309},
    {"LMETA", 310},
    {"LSUPER", 311},
    {"RSUPER", 312},
    {"MODE", 313},
    {"COMPOSE", 314},
    {"HELP", 315},
    {"PRINT", 316},
    {"SYSREQ", 317},
    {"BREAK", 318},
    {"MENU", 319},
    {"POWER", 320},
    {"EURO", 321},
    {"UNDO", 322},
};

// The count is checked before an event is parsed, so a script of 256 events passes and the 257th
// is refused whatever it holds.
const int events_at_most = 256;

// True for 1 to 12 ASCII digits and nothing else. std::stoull would also take a leading space or
// sign, and would wrap "-1" to a huge number, so callers test the text here before they convert
// it.
bool all_digits(const std::string &text)
{
    // Twelve digits reach at most 999999999999, which fits 64 bits, so std::stoull cannot throw
    // std::out_of_range on a text that passes. The empty text needs its own test because
    // std::all_of is true on an empty range.
    return !text.empty() && text.size() <= 12 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Works on its own copy, so the caller's text and the table's names keep their case.
std::string upper(std::string text)
{
    // std::toupper is undefined for negative values other than EOF, and a plain char may be
    // negative for bytes above 127, hence the step through unsigned char.
    for (char &c : text)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return text;
}

// Looks a key up by name in any case and returns its SDLKey number: "return" and "RETURN" both
// give 13, "A" and "a" both give 97. The event is passed along only to be quoted in the error.
int key_value(const std::string &name, const std::string &event)
{
    // A linear search is enough for a script of at most 256 events. Both sides are folded because
    // the table mixes cases: letters are stored in lower case, the other names in upper case.
    for (const auto &key : key_names)
        if (upper(key.first) == upper(name))
            return key.second;
    // An empty name, as in "60:key=", equals no entry of the table and so ends here too, with its
    // own wording.
    throw Error("--input " + event + ": " + (name.empty() ? "no key name" : "\"" + name + "\" is no key") +
                " (SDL 1.2's key names without SDLK_, such as RETURN, SPACE, ESCAPE, UP, A, F1, KP_ENTER)");
}

// "320x240": two pixel coordinates of 0 to 32767 (SDL 1.2's mouse events
// hold 16-bit ones).
std::string click_value(const std::string &at, const std::string &event)
{
    // Splits at the first lower-case x. "320x240" gives "320" and "240"; "1x2x3" gives "1" and
    // "2x3", which the digit test then refuses.
    size_t x = at.find('x');
    std::string left = x == std::string::npos ? at : at.substr(0, x);
    // Without an x the second part stays empty, and all_digits refuses an empty text, so "320"
    // alone fails as a click without a separate test.
    std::string top = x == std::string::npos ? "" : at.substr(x + 1);
    // The digit tests must stay in front: || stops at the first true one, so std::stoull never
    // sees an empty or non-numeric text, for which it would throw std::invalid_argument instead of
    // Error.
    if (!all_digits(left) || !all_digits(top) || std::stoull(left) > 32767 || std::stoull(top) > 32767)
        throw Error("--input " + event + ": a click is click=XxY, X and Y pixels of 0 to 32767");
    // Writing the parsed numbers back drops leading zeros, so "007x010" becomes "7x10".
    return std::to_string(std::stoull(left)) + "x" + std::to_string(std::stoull(top));
}

} // namespace

// Makes one pass over the events, appending each one's translation to the result. The first fault
// throws, so a caller never gets part of a script. Events keep the order given: they are neither
// sorted nor merged, and two events may name the same frame.
std::string probe_input_from(const std::string &script, std::uint64_t last_frame)
{
    std::string probe;
    int events = 0;
    for (const std::string &event : split_text(script, ',')) {
        if (++events > events_at_most)
            throw Error("--input takes at most " + std::to_string(events_at_most) + " events");
        // Only the first colon separates the frame from the event. With no colon the frame is left
        // empty, which the next test refuses, so the later substr(colon + 1) runs only with a
        // colon that was found.
        size_t colon = event.find(':');
        std::string frame = colon == std::string::npos ? "" : event.substr(0, colon);
        // Frames count from 1, so 0 is refused here along with signs, blanks and texts of more
        // than 12 digits. As in click_value, the digit test comes first to guard the conversions
        // after it.
        if (!all_digits(frame) || std::stoull(frame) == 0 || std::stoull(frame) > (1ull << 40))
            throw Error("--input \"" + event + "\" is not FRAME:key=NAME or FRAME:click=XxY, FRAME of 1 or more");
        std::uint64_t number = std::stoull(frame);
        // The last frame itself is refused as well, since no frame follows it to read the press:
        // with last_frame 100, frame 99 is accepted and frame 100 is not. A last_frame of 0 turns
        // the test off.
        if (last_frame > 0 && number >= last_frame)
            throw Error("--input " + event + ": the run presents " + std::to_string(last_frame) +
                        " frames, so a press after frame " + frame + " would not be read");
        std::string what = event.substr(colon + 1);
        // The comma goes only between events, and the frame is written from its number, so "060"
        // becomes "60:". This prefix is added before the kind of event is known, which does no
        // harm because an unknown kind throws and the text is dropped.
        probe += (probe.empty() ? "" : ",") + std::to_string(number) + ":";
        // rfind with position 0 can match only at the start, so this is a prefix test. Unlike the
        // key's name, the word "key" must be in lower case. For "60:key=RETURN", substr(4) leaves
        // "RETURN" and the event becomes "60:k13".
        if (what.rfind("key=", 0) == 0)
            probe += "k" + std::to_string(key_value(what.substr(4), event));
        else if (what.rfind("click=", 0) == 0)
            probe += "c" + click_value(what.substr(6), event);
        else
            throw Error("--input " + event + ": an event is key=NAME or click=XxY");
    }
    return probe;
}

} // namespace sweep
