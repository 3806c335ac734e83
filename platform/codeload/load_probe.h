#pragma once
// A checked image can still end the process inside the system's dynamic loader
// (an assertion, a fault in its own start-up code): no check of structures
// rules that out. So before the program loads an image itself, a short-lived
// process of its own, codeload_probe, loads it from the same descriptor. The
// probe is looked for beside the running program (an installed layout keeps it
// there), then at the path the build put it.
#include <string>

namespace codeload {

// How the probe says it refused an image: this exit status, and its last line
// on stderr starting with the mark.
constexpr int kProbeRefused = 3;
constexpr const char* kProbeRefusedMark = "codeload_probe refused: ";

// Loads the image open on fd in the probe process: "" when it loaded, else why
// not (the loader's message, the probe's exit status or signal, a time-out).
std::string ProbeLoad(int fd);

// Where the probe is found, or "" when it is nowhere.
std::string ProbePath();

}  // namespace codeload
