// A library that must never be loaded: its constructor leaves a file called
// "foreign-code-ran" in the working directory.
#include <fcntl.h>
#include <unistd.h>

__attribute__((constructor)) static void leave_a_mark()
{
    int descriptor = open("foreign-code-ran", O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (descriptor >= 0)
        close(descriptor);
}
