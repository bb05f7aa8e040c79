/* The names the frame probe and the sweep share: the environment variables
   that steer the probe and the files it writes. */
#ifndef SPRITEBENCH_PROBE_PROBE_NAMES_H
#define SPRITEBENCH_PROBE_PROBE_NAMES_H

/* Environment variables the probe reads. */
#define SPRITEBENCH_PROBE_FRAME_TIMES_VARIABLE "SPRITEBENCH_PROBE_FRAME_TIMES"
#define SPRITEBENCH_PROBE_SEED_VARIABLE "SPRITEBENCH_PROBE_SEED"
#define SPRITEBENCH_PROBE_CAPTURE_VARIABLE "SPRITEBENCH_PROBE_CAPTURE"
#define SPRITEBENCH_PROBE_CAPTURE_DIR_VARIABLE "SPRITEBENCH_PROBE_CAPTURE_DIR"
/* Fixed work: the run ends after SPRITEBENCH_PROBE_WARMUP_FRAMES (default 0)
   plus SPRITEBENCH_PROBE_FRAMES presented frames; under callgrind what came
   before is dumped after the warm-up frames under the first name below (to
   be thrown away), and the frames after the last one under the second, so
   that dump holds exactly the frames after the warm-up. */
#define SPRITEBENCH_PROBE_FRAMES_VARIABLE "SPRITEBENCH_PROBE_FRAMES"
#define SPRITEBENCH_PROBE_WARMUP_FRAMES_VARIABLE "SPRITEBENCH_PROBE_WARMUP_FRAMES"
/* With SPRITEBENCH_PROBE_QUIT_LATE=1 the quit goes out after the last
   frame, not after the last but one: for a program that stops drawing as
   soon as it reads the quit, where the benchmark draws one frame more. */
#define SPRITEBENCH_PROBE_QUIT_LATE_VARIABLE "SPRITEBENCH_PROBE_QUIT_LATE"
/* Scripted input: SPRITEBENCH_PROBE_INPUT="60:k13,120:c320x240" presses key
   13 (an SDLKey) after frame 60 and the left button at 320,240 after frame
   120, each let go after the next frame. */
#define SPRITEBENCH_PROBE_INPUT_VARIABLE "SPRITEBENCH_PROBE_INPUT"
#define SPRITEBENCH_PROBE_WARMUP_DUMP_NAME "spritebench-warm-up"
#define SPRITEBENCH_PROBE_DUMP_NAME "spritebench-counted-frames"
/* A virtual clock: with SPRITEBENCH_PROBE_VIRTUAL_FPS=N the process's clocks
   (monotonic and real time, time() among them, not CPU time) advance by
   1/N s per presented frame and 1 microsecond per reading of a thread, not
   with the time that passes; SPRITEBENCH_PROBE_VIRTUAL_START=S (seconds
   since 1970) is the reading of all of them at the start. */
#define SPRITEBENCH_PROBE_VIRTUAL_FPS_VARIABLE "SPRITEBENCH_PROBE_VIRTUAL_FPS"
#define SPRITEBENCH_PROBE_VIRTUAL_START_VARIABLE "SPRITEBENCH_PROBE_VIRTUAL_START"

/* Captures are written to the capture directory (the working directory
   unless SPRITEBENCH_PROBE_CAPTURE_DIR names one) as "frame-N.ppm" (binary
   PPM, 24-bit RGB), N the frame number counted from 1. */
#define SPRITEBENCH_PROBE_CAPTURE_PREFIX "frame-"
#define SPRITEBENCH_PROBE_CAPTURE_SUFFIX ".ppm"

#endif
