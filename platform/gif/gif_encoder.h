#pragma once
// Colour quantisation and GIF89a encoding of a frame sequence. Pure functions
// with no engine state: the recorder runs them on its worker thread.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace gif {

struct EncodeOptions {
    int width = 0, height = 0;
    int framesPerSecond = 24;
    // Below 0: play once (no loop block); 0: loop without end; n: loop n more times.
    int repeat = 0;
    // Colour sampling step on 1 (every pixel) to 100.
    int quality = 1;
};

// One frame: width * height pixels of 3 bytes (R, G, B), rows top to bottom.
using RgbFrame = std::vector<uint8_t>;

// Builds a palette of at most 256 colours for a frame and maps every pixel to
// it. Returns the palette (3 bytes per colour) and fills indices.
std::vector<uint8_t> QuantizeFrame(const RgbFrame& rgb, int quality, std::vector<uint8_t>& indices);

// Writes the frames as an animated GIF at path, created with ordinary
// permissions (the process umask applies). progress(fraction) is called after
// each frame. Throws std::runtime_error on failure; a partial file is removed.
void EncodeGifFile(const std::filesystem::path& path, const std::vector<RgbFrame>& frames,
                   const EncodeOptions& options, const std::function<void(float)>& progress = {});

}  // namespace gif
