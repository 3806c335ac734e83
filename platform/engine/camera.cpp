/*
 * Produces an RGBA picture of the requested size, from an installed frame source or, without one,
 * from a painted pattern. Render hands the engine's time and frame count to whichever is used. The
 * painted pattern depends only on size and time, so equal arguments give equal pixels.
 */
#include "camera.h"

#include <algorithm>
#include <cmath>

#include "engine.h"

namespace engine {

void Camera::Render(int width, int height, std::vector<uint8_t>& rgba) const {
    if (width < 1 || height < 1) {
        rgba.clear();
        return;
    }
    const Engine& e = gameObject().engine();
    if (source_)
        source_(width, height, e.Time(), e.FrameCount(), rgba);
    else
        SyntheticFrame(width, height, e.Time(), e.FrameCount(), rgba);
    // Whatever length a source leaves, the caller gets width * height * 4 bytes; added ones are
    // zero.
    rgba.resize(static_cast<size_t>(width) * height * 4);
}

int Camera::pixelWidth() const {
    return gameObject().engine().Device().screen_width;
}

int Camera::pixelHeight() const {
    return gameObject().engine().Device().screen_height;
}

void Camera::SyntheticFrame(int width, int height, double time, long /*frame*/, std::vector<uint8_t>& rgba) {
    if (width < 1 || height < 1) {
        rgba.clear();
        return;
    }
    rgba.resize(static_cast<size_t>(width) * height * 4);
    const double phase = time * 0.5;
    // A fifth of the shorter side, but at least one pixel: 320 x 180 gives 36.
    const int side = std::max(1, std::min(width, height) / 5);
    const double travel = std::fmod(time * 0.4, 1.0);
    // The square crosses in 2.5 seconds and then jumps back; at time 1 on a 320-pixel width with
    // side 36, sx is 0.4 * 284, cut to 113.
    const int sx = static_cast<int>(travel * (width - side));
    // The factor swings between 0.1 and 0.9, which keeps the square within the height.
    const int sy = static_cast<int>((0.5 + 0.4 * std::sin(time * 3.0)) * (height - side));
    for (int y = 0; y < height; ++y) {
        uint8_t* row = rgba.data() + static_cast<size_t>(y) * width * 4;
        for (int x = 0; x < width; ++x) {
            uint8_t* p = row + static_cast<size_t>(x) * 4;
            bool in_square = x >= sx && x < sx + side && y >= sy && y < sy + side;
            if (in_square) {
                p[0] = 250, p[1] = 240, p[2] = 40;
            } else {
                double u = static_cast<double>(x) / width, v = static_cast<double>(y) / height;
                // The sine is shifted and scaled from -1..1 to 0..255, and one full wave spans the
                // width.
                p[0] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(6.2832 * (u + phase)));
                p[1] = static_cast<uint8_t>(127.5 + 127.5 * std::sin(6.2832 * (v + phase * 0.7)));
                p[2] = static_cast<uint8_t>(255 * (1 - u) * v);
            }
            p[3] = 255;
        }
    }
}

}  // namespace engine
