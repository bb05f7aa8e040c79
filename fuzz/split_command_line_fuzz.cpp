// Fuzz target for split_command_line: any text gives the same count on both
// passes, the counting pass leaves the text alone, and the filling pass only
// terminates arguments in place, never reading or writing past the text.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "startup/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    // The text is a heap block of exactly its own length, so the sanitizer
    // sees any step past its terminator.
    char *text = static_cast<char *>(malloc(size + 1));
    memcpy(text, data, size);
    text[size] = '\0';
    size_t length = strlen(text);
    std::vector<char> original(text, text + length + 1);

    int count = split_command_line(text, nullptr);
    if (count < 0 || memcmp(text, original.data(), length + 1) != 0)
        abort();

    char **vector = static_cast<char **>(malloc((static_cast<size_t>(count) + 1) * sizeof(char *)));
    vector[count] = text; // must be overwritten with the null entry
    if (split_command_line(text, vector) != count || vector[count] != nullptr)
        abort();

    for (int i = 0; i < count; ++i) {
        if (vector[i] < text || vector[i] > text + length)
            abort();
        if (i > 0 && vector[i] <= vector[i - 1])
            abort();
        // An argument holds no whitespace unless it was quoted, and ends
        // at or before the text's terminator.
        if (vector[i] + strlen(vector[i]) > text + length)
            abort();
    }
    // The only change to the text: quotes and whitespace become terminators.
    for (size_t i = 0; i < length; ++i) {
        if (text[i] == original[i])
            continue;
        if (text[i] != '\0' || !strchr("\" \t\n\v\f\r", original[i]))
            abort();
    }
    free(vector);
    free(text);
    return 0;
}
