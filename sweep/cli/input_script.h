// --input: key presses and mouse clicks the frame probe injects after given
// frames, checked and turned into the probe's form.
#ifndef SPRITEBENCH_SWEEP_CLI_INPUT_SCRIPT_H
#define SPRITEBENCH_SWEEP_CLI_INPUT_SCRIPT_H

#include <cstdint>
#include <string>

namespace sweep {

/*
 * Checks "60:key=RETURN,120:click=320x240" (a frame counted from 1, then
 * key=NAME with NAME one of SDL 1.2's SDLK_ names without the prefix, in
 * any case, or click=XxY, the left button at pixel X,Y) and returns the
 * probe's form ("60:k13,120:c320x240"); throws sweep::Error naming the
 * first fault. A frame after last_frame (0: no bound) is refused.
 */
std::string probe_input_from(const std::string &script, std::uint64_t last_frame);

} // namespace sweep

#endif
