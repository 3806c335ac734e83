/*
 * Encodes synthetic RGB frames to GIF files in a temporary directory, decodes them again and
 * compares size, frame count, delay, loop block and colours with what went in. The fixture empties
 * and creates the directory before a test and deletes it afterwards, so the checks on existing
 * files start from nothing. The quantiser test uses no files: it calls QuantizeFrame on hand-built
 * pixels and looks the palette up through the returned indices.
 */
#include "gif/gif_encoder.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <stdexcept>

#include "gif_decode.h"

namespace fs = std::filesystem;
using namespace gif;

namespace {

class GifEncoderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        dir_ =
            fs::temp_directory_path() /
            ("gif_encoder_" + std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // The directory name is built from the test name alone, so a run that died before TearDown
        // leaves its files under the same path. They must go first, or an old file could satisfy a
        // check.
        fs::remove_all(dir_);
        fs::create_directories(dir_);
    }
    void TearDown() override { fs::remove_all(dir_); }
    fs::path dir_;
};

RgbFrame Solid(int w, int h, uint8_t r, uint8_t g, uint8_t b) {
    RgbFrame f(static_cast<size_t>(w) * h * 3);
    for (size_t i = 0; i < f.size(); i += 3) f[i] = r, f[i + 1] = g, f[i + 2] = b;
    return f;
}

}  // namespace

TEST_F(GifEncoderTest, WritesEveryFrameLoopingWithOrdinaryPermissions) {
    std::vector<RgbFrame> frames;
    // Red rises by 5 per frame and ends at 47 * 5 = 235, which still fits a byte and gives the
    // frames distinct colours.
    for (int i = 0; i < 48; ++i) frames.push_back(Solid(400, 400, static_cast<uint8_t>(i * 5), 100, 200));
    std::vector<float> progress;
    // The umask belongs to the whole process. Fixing it at 022 makes the expected mode 0644
    // independent of the caller's environment.
    mode_t old = ::umask(022);
    EncodeGifFile(dir_ / "a.gif", frames, {400, 400, 24, 0, 1}, [&](float f) { progress.push_back(f); });
    ::umask(old);

    struct stat st {};
    ASSERT_EQ(::stat((dir_ / "a.gif").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0644);

    DecodedGif d = DecodeGif(dir_ / "a.gif");
    ASSERT_TRUE(d.ok);
    EXPECT_EQ(d.width, 400);
    EXPECT_EQ(d.height, 400);
    EXPECT_EQ(d.frames, 48);
    ASSERT_TRUE(d.loops.has_value());
    EXPECT_EQ(*d.loops, 0);
    // One frame lasts 100 / 24 = 4.17 hundredths, which a GIF delay cannot hold. Rounding them all
    // down to 4 would sum to 192, so the total shows that the remainder is spread over the frames.
    EXPECT_EQ(d.total_delay, 200);  // 2 seconds in hundredths
    ASSERT_EQ(progress.size(), 48u);
    EXPECT_FLOAT_EQ(progress.front(), 1.0f / 48);
    EXPECT_FLOAT_EQ(progress.back(), 1.0f);
    // Solid colours survive quantisation to within the 5-bit bins.
    for (int i = 0; i < 48; ++i) {
        EXPECT_NEAR(d.first_pixel_colours[i].Red, i * 5, 8) << i;
        EXPECT_NEAR(d.first_pixel_colours[i].Blue, 200, 8) << i;
    }
}

TEST_F(GifEncoderTest, RepeatCountDecidesTheLoopBlock) {
    std::vector<RgbFrame> frames{Solid(8, 8, 1, 2, 3), Solid(8, 8, 4, 5, 6)};
    struct Case {
        // The optional separates a file with no loop block (-1) from one whose block holds 0.
        int repeat;
        std::optional<int> loops;
    } cases[] = {{-1, std::nullopt}, {0, 0}, {3, 3}};
    for (auto& c : cases) {
        fs::path p = dir_ / ("r" + std::to_string(c.repeat) + ".gif");
        EncodeGifFile(p, frames, {8, 8, 10, c.repeat, 1});
        DecodedGif d = DecodeGif(p);
        ASSERT_TRUE(d.ok);
        EXPECT_EQ(d.loops, c.loops) << c.repeat;
        EXPECT_EQ(d.total_delay, 20);
    }
}

TEST_F(GifEncoderTest, RefusesBadInputAndLeavesNoFile) {
    // An 8 x 8 frame needs 8 * 8 * 3 = 192 bytes, so 10 bytes cannot match the given size.
    std::vector<RgbFrame> wrong{RgbFrame(10)};
    EXPECT_THROW(EncodeGifFile(dir_ / "w.gif", wrong, {8, 8, 10, 0, 1}), std::runtime_error);
    EXPECT_FALSE(fs::exists(dir_ / "w.gif"));
    EXPECT_THROW(EncodeGifFile(dir_ / "e.gif", {}, {8, 8, 10, 0, 1}), std::runtime_error);
    EXPECT_THROW(EncodeGifFile(dir_ / "missing" / "x.gif", {Solid(8, 8, 0, 0, 0)}, {8, 8, 10, 0, 1}),
                 std::runtime_error);
}

TEST(GifQuantize, KeepsFewColoursExactlyAndMapsTheRestToTheNearest) {
    // Three colours: each becomes a palette entry of its own.
    RgbFrame f = {255, 0, 0, 0, 255, 0, 0, 0, 255, 255, 0, 0};
    std::vector<uint8_t> idx;
    auto pal = QuantizeFrame(f, 1, idx);
    // The palette is flat RGB: three entries of three bytes, with entry n starting at byte n * 3.
    ASSERT_EQ(pal.size(), 9u);
    ASSERT_EQ(idx.size(), 4u);
    EXPECT_EQ(idx[0], idx[3]);
    for (size_t i = 0; i < 4; ++i)
        for (int c = 0; c < 3; ++c) EXPECT_EQ(pal[idx[i] * 3 + c], f[i * 3 + c]);

    // A gradient of 4096 colours: at most 256 entries, every pixel close to its own colour.
    RgbFrame g;
    for (int r = 0; r < 16; ++r)
        for (int gr = 0; gr < 16; ++gr)
            for (int b = 0; b < 16; ++b)
                g.insert(g.end(), {uint8_t(r * 16), uint8_t(gr * 16), uint8_t(b * 16)});
    // idx still holds four entries from the first call. The loop below pairs idx[i] with pixel i,
    // so it relies on the contents being replaced, not appended to.
    pal = QuantizeFrame(g, 1, idx);
    EXPECT_LE(pal.size(), 256u * 3);
    double err = 0;
    for (size_t i = 0; i < idx.size(); ++i)
        for (int c = 0; c < 3; ++c) err += std::abs(int(pal[idx[i] * 3 + c]) - int(g[i * 3 + c]));
    // This is the mean error per channel, and 12 is less than the 16 between neighbouring levels
    // of the gradient.
    EXPECT_LT(err / (idx.size() * 3), 12.0);
}
