#include "code_format.h"

#include <stdexcept>
#include <string>

#include "engine/log.h"
#include "settings/settings.h"

namespace codeformat {

namespace {

constexpr const char* kKeyHead = "game_code.key_head";
constexpr const char* kKey = "game_code.key";
constexpr const char* kBoundary = "game_code.boundary";
constexpr const char* kRanges = "game_code.ranges";

std::uint8_t ReadKey(const char* name, std::uint8_t def) {
    auto& s = settings::Settings::Instance();
    if (!s.Has(name)) return def;
    long long v = s.GetInt(name, -1);
    if (v < 0 || v > 255) {
        engine::Debug::LogWarning(std::string("Setting ") + name + " is not a byte (0 to 255); default kept");
        return def;
    }
    return static_cast<std::uint8_t>(v);
}

bool ReadRanges(const nlohmann::json& j, std::vector<ScrambleRange>& out) {
    if (!j.is_array()) return false;
    for (const auto& r : j) {
        if (!r.is_object()) return false;
        ScrambleRange range;
        for (auto [field, dest] :
             {std::pair{"first", &range.first}, std::pair{"last", &range.last},
              std::pair{"divisor", &range.divisor}, std::pair{"remainder", &range.remainder}}) {
            auto it = r.find(field);
            if (it == r.end()) {
                if (std::string(field) == "first" || std::string(field) == "last") return false;
                continue;
            }
            // A table built in code holds signed numbers, one read from a file unsigned ones.
            if (!it->is_number_integer() || it->get<long long>() < 0) return false;
            *dest = static_cast<std::size_t>(it->get<long long>());
        }
        out.push_back(range);
    }
    return true;
}

}  // namespace

ScrambleParams ScrambleParams::Defaults() {
    ScrambleParams p;
    p.key_head = 0x5D;
    p.key = 0xC3;
    p.boundary = 8191;
    p.ranges = {
        {32, 4095, 1, 0},
        {4096, 65535, 3, 1},
        {65536, 1048575, 5, 2},
        {1048576, 8388607, 16, 7},
    };
    return p;
}

ScrambleParams ScrambleParams::FromSettings() {
    ScrambleParams p = Defaults();
    auto& s = settings::Settings::Instance();
    p.key_head = ReadKey(kKeyHead, p.key_head);
    p.key = ReadKey(kKey, p.key);
    if (s.Has(kBoundary)) {
        long long b = s.GetInt(kBoundary, -1);
        if (b < 0)
            engine::Debug::LogWarning(std::string("Setting ") + kBoundary +
                                      " is not a position; default kept");
        else
            p.boundary = static_cast<std::size_t>(b);
    }
    if (s.Has(kRanges)) {
        ScrambleParams candidate = p;
        candidate.ranges.clear();
        if (ReadRanges(s.GetJson(kRanges, nullptr), candidate.ranges) && candidate.Valid())
            p.ranges = std::move(candidate.ranges);
        else
            engine::Debug::LogWarning(std::string("Setting ") + kRanges +
                                      " is not a valid range table; default kept");
    }
    return p;
}

bool ScrambleParams::Valid() const {
    for (std::size_t i = 0; i < ranges.size(); ++i) {
        const auto& r = ranges[i];
        if (r.first > r.last || r.divisor == 0 || r.remainder >= r.divisor) return false;
        if (i > 0 && r.first <= ranges[i - 1].last) return false;
    }
    return true;
}

void Scramble(std::span<std::uint8_t> bytes, const ScrambleParams& params) {
    const std::size_t size = bytes.size();
    for (const auto& r : params.ranges) {
        if (r.first >= size || r.last < r.first || r.divisor == 0) continue;
        const std::size_t last = r.last < size - 1 ? r.last : size - 1;
        std::size_t p = r.first;
        if (r.divisor > 1) {
            // The first position of the range in the selected remainder class.
            std::size_t off = (r.remainder + r.divisor - r.first % r.divisor) % r.divisor;
            if (off > last - p) continue;
            p += off;
        }
        for (;;) {
            bytes[p] ^= p <= params.boundary ? params.key_head : params.key;
            if (last - p < r.divisor) break;
            p += r.divisor;
        }
    }
}

std::vector<std::uint8_t> PackMetadataImages(const std::vector<std::vector<std::uint8_t>>& images) {
    std::vector<std::uint8_t> out;
    std::size_t total = 0;
    for (const auto& img : images) total += 4 + img.size();
    out.reserve(total);
    for (const auto& img : images) {
        if (img.size() > 0xFFFFFFFFu) throw std::length_error("metadata image larger than 4 GiB");
        auto n = static_cast<std::uint32_t>(img.size());
        for (int i = 0; i < 4; ++i) out.push_back(static_cast<std::uint8_t>(n >> (8 * i)));
        out.insert(out.end(), img.begin(), img.end());
    }
    return out;
}

}  // namespace codeformat
