/*
 * Loads a whole GIF through giflib and boils it down to a few plain values that a test can
 * compare. The results are copied out before the library's data is released.
 */
#pragma once
// Reads a GIF back with giflib for the tests.
#include <gif_lib.h>

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

struct DecodedGif {
    int width = 0, height = 0, frames = 0;
    std::optional<int> loops;                       // NETSCAPE2.0 loop count, none without the block
    int total_delay = 0;                            // hundredths of a second
    std::vector<GifColorType> first_pixel_colours;  // colour of pixel (0, 0) per frame
    bool ok = false;
};

inline DecodedGif DecodeGif(const std::filesystem::path& path) {
    DecodedGif d;
    int err = 0;
    GifFileType* g = DGifOpenFileName(path.c_str(), &err);
    if (!g) return d;
    // If reading fails, ok stays false and the other fields keep their defaults.
    if (DGifSlurp(g) == GIF_OK) {
        d.ok = true;
        d.width = g->SWidth;
        d.height = g->SHeight;
        d.frames = g->ImageCount;
        for (int i = 0; i < g->ImageCount; ++i) {
            const SavedImage& im = g->SavedImages[i];
            for (int k = 0; k < im.ExtensionBlockCount; ++k) {
                const ExtensionBlock& b = im.ExtensionBlocks[k];
                if (b.Function == APPLICATION_EXT_FUNC_CODE && b.ByteCount == 11 &&
                    std::string(reinterpret_cast<char*>(b.Bytes), 11) == "NETSCAPE2.0" &&
                    k + 1 < im.ExtensionBlockCount) {
                    // The loop count sits in the block after the name: a 1, then the low and the
                    // high byte. Bytes 1, 0, 1 give 256.
                    const ExtensionBlock& sub = im.ExtensionBlocks[k + 1];
                    if (sub.ByteCount == 3 && sub.Bytes[0] == 1) d.loops = sub.Bytes[1] | (sub.Bytes[2] << 8);
                }
            }
            GraphicsControlBlock gcb;
            if (DGifSavedExtensionToGCB(g, i, &gcb) == GIF_OK) d.total_delay += gcb.DelayTime;
            // A frame's own colour map takes precedence over the global one. A frame without map
            // or pixels adds no colour, so the list can be shorter than frames.
            const ColorMapObject* map = im.ImageDesc.ColorMap ? im.ImageDesc.ColorMap : g->SColorMap;
            if (map && im.RasterBits) d.first_pixel_colours.push_back(map->Colors[im.RasterBits[0]]);
        }
    }
    DGifCloseFile(g, &err);
    return d;
}
