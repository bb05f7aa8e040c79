// Cuts a writable copy of the raw command line into an argument vector.
#ifndef SPRITEBENCH_COMMAND_LINE_H
#define SPRITEBENCH_COMMAND_LINE_H

// With vector NULL only counts the arguments and leaves text as it is; with
// a vector of at least count + 1 entries also terminates each argument in
// place, points the entries at them and sets vector[count] to NULL.
int split_command_line(char *text, char **vector);

#endif
