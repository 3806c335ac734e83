/*
 * Turns RGB frames into an animated GIF, giving each frame its own palette of up to 256 colours.
 * EncodeGifFile checks the input, opens a GifWriter, writes the screen descriptor and optional
 * loop block, and then for each frame writes a delay, a colour map and the indexed rows.
 * QuantizeFrame supplies the palette and indices by median cut. GifWriter deletes its file unless
 * Close is reached and succeeds, so Close has to be the last step of a good run.
 */
#include "gif_encoder.h"

#include <fcntl.h>
#include <gif_lib.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <stdexcept>

namespace gif {
namespace {

constexpr int kBins = 1 << 15;  // 5 bits per channel

// Packs the top five bits of each channel, red highest. For (255, 128, 8) the parts are 31, 16 and
// 1, giving 31744 + 512 + 1 = 32257.
inline int Bin(const uint8_t* p) {
    return ((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3);
}

std::string GifError(int code) {
    const char* s = GifErrorString(code);
    return s ? s : "GIF error " + std::to_string(code);
}

// Owns an encoder handle; closing writes the trailer.
class GifWriter {
  public:
    explicit GifWriter(const std::filesystem::path& path) : path_(path) {
        int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
        if (fd < 0) throw std::runtime_error("cannot create " + path.string());
        int err = 0;
        // Once this succeeds the library owns fd and EGifCloseFile closes it; on failure it is
        // still ours to close.
        gif_ = EGifOpenFileHandle(fd, &err);
        if (!gif_) {
            ::close(fd);
            Fail("open", err);
        }
    }
    // gif_ is still set only when Close was never reached, which means encoding was abandoned, so
    // the partial file is removed. Errors are ignored because a destructor must not throw.
    ~GifWriter() {
        if (gif_) {
            int err = 0;
            EGifCloseFile(gif_, &err);
            std::error_code ec;
            std::filesystem::remove(path_, ec);
        }
    }
    GifWriter(const GifWriter&) = delete;
    GifWriter& operator=(const GifWriter&) = delete;

    GifFileType* get() { return gif_; }
    // Reads the error from the open handle, so it must not be used after Close.
    void Check(int rc, const char* what) {
        if (rc != GIF_OK) Fail(what, gif_->Error);
    }
    void Close() {
        int err = 0;
        GifFileType* g = gif_;
        // Cleared before closing, so the destructor neither closes the handle twice nor deletes
        // the finished file.
        gif_ = nullptr;
        if (EGifCloseFile(g, &err) != GIF_OK) {
            std::error_code ec;
            std::filesystem::remove(path_, ec);
            throw std::runtime_error("GIF close failed: " + GifError(err));
        }
    }

  private:
    [[noreturn]] void Fail(const char* what, int code) {
        throw std::runtime_error(std::string("GIF ") + what + " failed: " + GifError(code));
    }
    std::filesystem::path path_;
    GifFileType* gif_ = nullptr;
};

}  // namespace

std::vector<uint8_t> QuantizeFrame(const RgbFrame& rgb, int quality, std::vector<uint8_t>& indices) {
    const size_t pixels = rgb.size() / 3;
    // quality is the distance between sampled pixels: 10 looks at pixels 0, 10, 20 and so on, so
    // higher values are faster but coarser.
    const size_t step = static_cast<size_t>(std::clamp(quality, 1, 100));
    // Median cut over a 15-bit histogram of the sampled pixels.
    std::vector<uint32_t> count(kBins, 0);
    // Sums keep the full 8-bit values, so palette colours are true averages and not rounded to the
    // 5-bit bins.
    std::vector<std::array<uint64_t, 3>> sum(kBins, {0, 0, 0});
    for (size_t i = 0; i < pixels; i += step) {
        const uint8_t* p = &rgb[i * 3];
        int b = Bin(p);
        ++count[b];
        sum[b][0] += p[0], sum[b][1] += p[1], sum[b][2] += p[2];
    }
    std::vector<int> bins;
    for (int b = 0; b < kBins; ++b)
        if (count[b]) bins.push_back(b);

    auto channel = [](int bin, int c) { return (bin >> (10 - 5 * c)) & 31; };
    // Boxes are half-open ranges that split bins without gaps or overlap, so sorting inside one
    // box leaves the others valid.
    struct Box {
        size_t begin, end;  // range in bins
        int axis = 0, extent = 0;
    };
    auto measure = [&](Box& box) {
        int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
        for (size_t i = box.begin; i < box.end; ++i)
            for (int c = 0; c < 3; ++c) {
                lo[c] = std::min(lo[c], channel(bins[i], c));
                hi[c] = std::max(hi[c], channel(bins[i], c));
            }
        // Only a strictly larger spread moves the axis, so ties go to red, then green.
        box.axis = 0;
        for (int c = 1; c < 3; ++c)
            if (hi[c] - lo[c] > hi[box.axis] - lo[box.axis]) box.axis = c;
        box.extent = hi[box.axis] - lo[box.axis];
    };
    std::vector<Box> boxes;
    if (!bins.empty()) {
        boxes.push_back({0, bins.size()});
        measure(boxes.back());
    }
    // Stops at 256 boxes because each box becomes one palette entry and an index must fit in a
    // byte.
    while (boxes.size() < 256) {
        // Split the widest box that still holds more than one bin.
        size_t pick = boxes.size();
        for (size_t i = 0; i < boxes.size(); ++i)
            if (boxes[i].end - boxes[i].begin > 1 && boxes[i].extent > 0 &&
                (pick == boxes.size() || boxes[i].extent > boxes[pick].extent))
                pick = i;
        if (pick == boxes.size()) break;
        Box box = boxes[pick];
        int axis = box.axis;
        std::sort(bins.begin() + box.begin, bins.begin() + box.end, [&](int a, int b) {
            // Equal channel values are ordered by bin number, so the same frame always gives the
            // same palette.
            return channel(a, axis) != channel(b, axis) ? channel(a, axis) < channel(b, axis) : a < b;
        });
        uint64_t total = 0, run = 0;
        for (size_t i = box.begin; i < box.end; ++i) total += count[bins[i]];
        size_t cut = box.begin + 1;
        // Cuts where the running pixel count reaches half, yet leaves at least one bin on each
        // side. Counts 5, 1, 1, 1 cut after the first bin (10 >= 8); counts 1, 1, 1, 5 never reach
        // half before the last bin, so the cut falls just before it.
        for (size_t i = box.begin; i + 1 < box.end; ++i) {
            run += count[bins[i]];
            cut = i + 1;
            if (run * 2 >= total) break;
        }
        Box a{box.begin, cut}, b{cut, box.end};
        measure(a);
        measure(b);
        boxes[pick] = a;
        boxes.push_back(b);
    }

    std::vector<uint8_t> palette;
    // -1 marks a bin that no sampled pixel fell into; a signed 16-bit type holds both that and
    // indices up to 255.
    std::vector<int16_t> lut(kBins, -1);
    for (size_t k = 0; k < boxes.size(); ++k) {
        uint64_t n = 0, s[3] = {0, 0, 0};
        for (size_t i = boxes[k].begin; i < boxes[k].end; ++i) {
            int b = bins[i];
            n += count[b];
            for (int c = 0; c < 3; ++c) s[c] += sum[b][c];
            lut[b] = static_cast<int16_t>(k);
        }
        // n cannot be zero: each box holds at least one bin, and only bins with a count were
        // listed.
        for (int c = 0; c < 3; ++c) palette.push_back(static_cast<uint8_t>(s[c] / n));
    }
    // Reached only for a frame without pixels; callers still get one valid colour.
    if (palette.empty()) palette = {0, 0, 0};
    const int colours = static_cast<int>(palette.size() / 3);
    indices.resize(pixels);
    for (size_t i = 0; i < pixels; ++i) {
        const uint8_t* p = &rgb[i * 3];
        int b = Bin(p);
        if (lut[b] < 0) {
            // A colour the sampling skipped: the nearest palette entry, remembered for its bin.
            int best = 0;
            long best_d = -1;
            for (int k = 0; k < colours; ++k) {
                long dr = p[0] - palette[k * 3], dg = p[1] - palette[k * 3 + 1],
                     db = p[2] - palette[k * 3 + 2];
                long d = dr * dr + dg * dg + db * db;
                if (best_d < 0 || d < best_d) best = k, best_d = d;
            }
            // The first pixel met in a skipped bin decides for the whole bin, so the search runs
            // at most once per bin.
            lut[b] = static_cast<int16_t>(best);
        }
        indices[i] = static_cast<uint8_t>(lut[b]);
    }
    return palette;
}

void EncodeGifFile(const std::filesystem::path& path, const std::vector<RgbFrame>& frames,
                   const EncodeOptions& options, const std::function<void(float)>& progress) {
    const int w = options.width, h = options.height;
    // GIF stores sizes in 16 bits. The input checks come before GifWriter opens the path, so bad
    // arguments never truncate an existing file.
    if (w < 1 || h < 1 || w > 65535 || h > 65535) throw std::runtime_error("GIF size out of range");
    if (frames.empty()) throw std::runtime_error("no frames to encode");
    const size_t frame_bytes = static_cast<size_t>(w) * h * 3;
    for (auto& f : frames)
        if (f.size() != frame_bytes) throw std::runtime_error("frame size does not match the GIF size");
    const int fps = std::max(1, options.framesPerSecond);

    GifWriter out(path);
    GifFileType* g = out.get();
    // Must precede the screen descriptor, which writes the file header with the version in it.
    EGifSetGifVersion(g, true);
    out.Check(EGifPutScreenDesc(g, w, h, 8, 0, nullptr), "screen descriptor");
    if (options.repeat >= 0) {
        const int loops = std::min(options.repeat, 65535);
        // The loop count is stored low byte first after a sub-block id of 1: 300 becomes 44, 1.
        unsigned char loop[3] = {1, static_cast<unsigned char>(loops & 0xFF),
                                 static_cast<unsigned char>((loops >> 8) & 0xFF)};
        out.Check(EGifPutExtensionLeader(g, APPLICATION_EXT_FUNC_CODE), "loop block");
        out.Check(EGifPutExtensionBlock(g, 11, "NETSCAPE2.0"), "loop block");
        out.Check(EGifPutExtensionBlock(g, 3, loop), "loop block");
        out.Check(EGifPutExtensionTrailer(g), "loop block");
    }

    std::vector<uint8_t> indices;
    for (size_t i = 0; i < frames.size(); ++i) {
        std::vector<uint8_t> palette = QuantizeFrame(frames[i], options.quality, indices);
        // Delays in hundredths, rounded on the running total so the length stays right.
        int delay = static_cast<int>(std::lround((i + 1) * 100.0 / fps) - std::lround(i * 100.0 / fps));
        GraphicsControlBlock gcb{DISPOSE_DO_NOT, false, delay, NO_TRANSPARENT_COLOR};
        GifByteType ext[4];
        size_t n = EGifGCBToExtension(&gcb, ext);
        out.Check(EGifPutExtension(g, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext), "frame delay");

        // Zero-filled, so entries past the palette are black; the map is always written with 256
        // entries, a power of two as the format needs.
        std::array<GifColorType, 256> colours{};
        for (size_t k = 0; k < palette.size() / 3; ++k)
            colours[k] = {palette[k * 3], palette[k * 3 + 1], palette[k * 3 + 2]};
        ColorMapObject* map = GifMakeMapObject(256, colours.data());
        if (!map) throw std::runtime_error("out of memory for a colour map");
        int rc = EGifPutImageDesc(g, 0, 0, w, h, false, map);
        // Freed before rc is checked, since Check throws on failure and the map would leak.
        GifFreeMapObject(map);
        out.Check(rc, "image descriptor");
        for (int y = 0; y < h; ++y)
            out.Check(EGifPutLine(g, indices.data() + static_cast<size_t>(y) * w, w), "line");
        if (progress) progress(static_cast<float>(i + 1) / static_cast<float>(frames.size()));
    }
    out.Close();
}

}  // namespace gif
