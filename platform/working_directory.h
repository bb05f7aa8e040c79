// Stands in for the Windows runtime's _getcwd, on top of POSIX getcwd.
#ifndef SPRITEBENCH_WORKING_DIRECTORY_H
#define SPRITEBENCH_WORKING_DIRECTORY_H

// Copies the working directory's path into buffer (maxlen bytes, terminator
// included); returns buffer, or NULL when the path does not fit or the
// directory cannot be obtained.
char *_getcwd(char *buffer, int maxlen);

#endif
