#pragma once
// The shipped form of the game code: the scrambled module file and the pack of
// metadata images. Shared by the launcher (which descrambles) and the packaging
// tool (which scrambles), so both always agree; the keys, the boundary and the
// range table are settings (docs/settings.md) with the defaults below.
//
// Scrambling is an XOR of single bytes in place, so the same call scrambles and
// descrambles. A position is selected when a range covers it and its rule picks
// it (every position, or position % divisor == remainder). A selected position
// at or below the boundary takes key_head, one past it takes key. Positions
// that no range selects, and everything after the last range, stay unchanged.
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace codeformat {

struct ScrambleRange {
    std::size_t first = 0;      // first position, inclusive
    std::size_t last = 0;       // last position, inclusive
    std::size_t divisor = 1;    // 1: every position of the range
    std::size_t remainder = 0;  // selected when position % divisor == remainder
};

struct ScrambleParams {
    std::uint8_t key_head = 0;
    std::uint8_t key = 0;
    std::size_t boundary = 0;
    std::vector<ScrambleRange> ranges;  // increasing, not overlapping

    static ScrambleParams Defaults();
    // The settings "game_code.key_head", "game_code.key", "game_code.boundary" and
    // "game_code.ranges"; a missing or invalid value gives its default (an
    // invalid one with a warning in the engine log).
    static ScrambleParams FromSettings();
    // Ranges increasing and disjoint, divisors at least 1, remainders below them.
    bool Valid() const;
};

// Scrambles or descrambles in place.
void Scramble(std::span<std::uint8_t> bytes, const ScrambleParams& params);

// The metadata pack: each image as an unsigned 32-bit little-endian length and
// its bytes, back to back; no header, no count, no padding.
std::vector<std::uint8_t> PackMetadataImages(const std::vector<std::vector<std::uint8_t>>& images);

}  // namespace codeformat
