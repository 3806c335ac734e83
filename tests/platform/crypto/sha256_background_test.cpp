#include "crypto/sha256_background.h"

#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "crypto/crypto.h"

using namespace crypto;

namespace {

Bytes Pattern(std::size_t n, unsigned seed) {
    Bytes b(n);
    std::mt19937 gen(seed);
    for (auto& x : b) x = static_cast<uint8_t>(gen());
    return b;
}

// Feeds `data` in pieces of the given sizes (cycled), then finishes.
Sha256Digest HashInPieces(Sha256BackgroundHasher& h, const Bytes& data,
                          const std::vector<std::size_t>& sizes) {
    std::size_t pos = 0;
    for (std::size_t i = 0; pos < data.size(); ++i) {
        std::size_t n = std::min(sizes[i % sizes.size()], data.size() - pos);
        h.Update(std::span<const uint8_t>(data.data() + pos, n));
        pos += n;
    }
    return h.Finish();
}

}  // namespace

TEST(Sha256BackgroundHasher, MatchesTheOneShotDigestWhateverThePiecesAndTheQueueLimit) {
    struct Case {
        const char* name;
        std::size_t total;
        std::vector<std::size_t> pieces;
        std::size_t max_queued;
    };
    const Case cases[] = {
        {"nothing", 0, {1}, 1024},
        {"one piece", 1000, {1000}, 1 << 20},
        {"pieces with empty ones between", 50000, {0, 7, 0, 4096, 1}, 1 << 20},
        // The queue holds less than a piece: each waits for an empty queue.
        {"pieces larger than the queue", 300000, {10000, 65536, 3}, 4096},
        {"many small pieces through a small queue", 200000, {13}, 64},
        {"fragments of 1 MiB", 5 * 1048576 + 17, {1048576}, 8u << 20},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Bytes data = Pattern(c.total, static_cast<unsigned>(c.total));
        Sha256BackgroundHasher h(c.max_queued);
        EXPECT_EQ(HashInPieces(h, data, c.pieces), Sha256(data));
    }
}

TEST(Sha256BackgroundHasher, KnownDigestAndStartsOverAfterFinish) {
    Sha256BackgroundHasher h;
    h.Update(AsBytes("ab"));
    h.Update(AsBytes("c"));
    EXPECT_EQ(ToHex(h.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
    // Nothing since the last Finish: the empty digest.
    EXPECT_EQ(ToHex(h.Finish()), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
    h.Update(AsBytes("abc"));
    EXPECT_EQ(ToHex(h.Finish()), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
}

TEST(Sha256BackgroundHasher, DestroyedWithPiecesStillQueuedWithoutFinishing) {
    // A download that fails half-way drops its hasher with work queued.
    Bytes data = Pattern(1 << 20, 3);
    for (int round = 0; round < 20; ++round) {
        Sha256BackgroundHasher h(1 << 16);
        for (std::size_t pos = 0; pos < data.size(); pos += 1 << 15)
            h.Update(std::span<const uint8_t>(data.data() + pos, 1 << 15));
    }
}
