#pragma once
// A true-type font as the toolkit measures it: every code point advances by
// the same share of the font size, so printed widths are the same on every
// machine (the headless toolkit never rasterises).
#include <memory>
#include <string>

namespace ui {

struct Font {
    std::string name;
    float advance = 0.5f;  // horizontal advance per code point, as a share of the font size

    static std::shared_ptr<Font> Create(std::string name, float advance = 0.5f) {
        auto f = std::make_shared<Font>();
        f->name = std::move(name);
        f->advance = advance;
        return f;
    }
};

using FontPtr = std::shared_ptr<Font>;

}  // namespace ui
