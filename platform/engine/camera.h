#pragma once
// A camera: renders what it sees into an RGBA image (4 bytes per pixel, rows
// top to bottom) of the size the caller asks for. The desktop has no GPU, so
// the default frame source paints a synthetic picture that moves with the
// engine's time; tests and the player may install their own source.
#include <cstdint>
#include <functional>
#include <vector>

#include "game_object.h"

namespace engine {

class Camera : public Component {
  public:
    // Fills rgba (resized by the source to width * height * 4) for the given scaled time and frame.
    using FrameSource =
        std::function<void(int width, int height, double time, long frame, std::vector<uint8_t>& rgba)>;

    void SetFrameSource(FrameSource source) { source_ = std::move(source); }
    // Renders at width x height; sizes below 1 give an empty image.
    void Render(int width, int height, std::vector<uint8_t>& rgba) const;

    // The size of the screen it renders to.
    int pixelWidth() const;
    int pixelHeight() const;

    // The synthetic picture: a gradient that drifts and a square that travels
    // across it, so consecutive frames differ.
    static void SyntheticFrame(int width, int height, double time, long frame, std::vector<uint8_t>& rgba);

  private:
    FrameSource source_;
};

}  // namespace engine
