#pragma once
// The player's GIF capture on request: an object "GifCapture" with the GIF
// capture component (its recorder and a camera showing the synthetic frames)
// and an animator of one state lasting the asked seconds. RecordStart runs the
// capture; the engine's frames are driven here until the component reports
// the file saved. Main thread; the player calls it between its own frames.
#include <string>

#include "engine/engine.h"

namespace player {

// Full path of the GIF written to the persistent data folder; "" when none was
// written within timeout seconds of real time, or once *nothing_recorded is
// set (the caller's log sink sees the recorder say it saved nothing).
std::string RecordSyntheticGif(engine::Engine& e, float seconds, double timeout = 120,
                               const bool* nothing_recorded = nullptr);

}  // namespace player
