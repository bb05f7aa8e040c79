// Stand-in for GetCommandLineA: the raw command line, rebuilt from argv.
#include "platform/win32.h"

#include <cstdlib>
#include <cstring>

static int process_argc;
static char **process_argv;
static char *command_line;

void set_process_arguments(int argc, char **argv)
{
    process_argc = argc;
    process_argv = argv;
    free(command_line);
    command_line = nullptr;
}

static bool needs_quotes(const char *argument)
{
    return *argument == '\0' || strpbrk(argument, " \t\n\v\f\r") != nullptr;
}

/*
 * Each argument is written as it is, separated by single spaces; one that is
 * empty or holds whitespace is put in double quotes, so that splitting the
 * line gives the same vector back. The splitting knows no escapes, so two
 * kinds of argument cannot be carried: one holding both a double quote and
 * whitespace (its quoted form ends at the inner quote), and one that starts
 * with a double quote (it reads as a quoted argument and loses that quote).
 */
char *GetCommandLineA()
{
    if (command_line)
        return command_line;
    size_t length = 1;
    for (int i = 0; i < process_argc; ++i)
        length += strlen(process_argv[i]) + 3;
    command_line = static_cast<char *>(malloc(length));
    if (!command_line)
        return nullptr;
    char *end = command_line;
    for (int i = 0; i < process_argc; ++i) {
        const char *argument = process_argv[i];
        bool quoted = needs_quotes(argument);
        if (i > 0)
            *end++ = ' ';
        if (quoted)
            *end++ = '"';
        size_t size = strlen(argument);
        memcpy(end, argument, size);
        end += size;
        if (quoted)
            *end++ = '"';
    }
    *end = '\0';
    return command_line;
}
