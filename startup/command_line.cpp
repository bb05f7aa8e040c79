// Cuts a writable copy of the raw command line into an argument vector.
#include "startup/command_line.h"

#include <cstddef>

/*
 * Exactly these six; isspace would depend on the locale and, for bytes from
 * 0x80 up in a signed char, is undefined, while such bytes belong to words.
 */
static bool is_separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

/*
 * Quotes group but never escape: an opening quote is one only where an
 * argument would start, the argument runs to the next quote, and there is
 * no way to put a quote inside it.
 */
int split_command_line(char *text, char **vector)
{
    int count = 0;
    char *p = text;
    while (*p != '\0') {
        while (is_separator(*p))
            ++p;
        if (*p == '"') {
            ++p;
            if (*p != '\0') {
                if (vector != NULL)
                    vector[count] = p;
                ++count;
            }
            while (*p != '\0' && *p != '"')
                ++p;
        } else {
            if (*p != '\0') {
                if (vector != NULL)
                    vector[count] = p;
                ++count;
            }
            while (*p != '\0' && !is_separator(*p))
                ++p;
        }
        if (*p != '\0') {
            if (vector != NULL)
                *p = '\0';
            ++p;
        }
    }
    if (vector != NULL)
        vector[count] = NULL;
    return count;
}
