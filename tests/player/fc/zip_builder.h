#pragma once
// Builds small zip files byte by byte, so tests can make packages that no
// well-behaved tool would write: names with "..", absolute names, links and
// device entries (a Unix mode in the external attributes). Entries are stored.
#include <zlib.h>

#include <cstdint>
#include <string>
#include <vector>

namespace ziptest {

struct Entry {
    std::string name;
    std::string data;
    std::uint32_t unix_mode = 0100644;  // S_IFREG | 0644; folders 040755, links 0120777
    bool utf8_flag = true;              // general-purpose flag bit 11: the name is UTF-8
};

inline Entry File(std::string name, std::string data) {
    return {std::move(name), std::move(data), 0100644};
}
inline Entry Dir(std::string name) {
    return {std::move(name), "", 040755};
}
inline Entry Symlink(std::string name, std::string target) {
    return {std::move(name), std::move(target), 0120777};
}

inline std::string Build(const std::vector<Entry>& entries) {
    std::string out, central;
    auto u16 = [](std::string& s, std::uint32_t v) {
        s.push_back(char(v & 0xff));
        s.push_back(char((v >> 8) & 0xff));
    };
    auto u32 = [&](std::string& s, std::uint32_t v) {
        u16(s, v & 0xffff);
        u16(s, v >> 16);
    };
    for (const auto& e : entries) {
        const auto offset = static_cast<std::uint32_t>(out.size());
        const auto crc = static_cast<std::uint32_t>(
            crc32(0, reinterpret_cast<const Bytef*>(e.data.data()), static_cast<uInt>(e.data.size())));
        const auto size = static_cast<std::uint32_t>(e.data.size());
        const auto name_len = static_cast<std::uint32_t>(e.name.size());
        u32(out, 0x04034b50);
        u16(out, 20);  // version needed
        const std::uint32_t flags = e.utf8_flag ? 0x0800 : 0;
        u16(out, flags);
        u16(out, 0);     // stored
        u16(out, 0);     // time
        u16(out, 0x21);  // date 1980-01-01
        u32(out, crc);
        u32(out, size);
        u32(out, size);
        u16(out, name_len);
        u16(out, 0);
        out += e.name;
        out += e.data;

        u32(central, 0x02014b50);
        u16(central, (3 << 8) | 20);  // made by Unix
        u16(central, 20);
        u16(central, flags);
        u16(central, 0);
        u16(central, 0);
        u16(central, 0x21);
        u32(central, crc);
        u32(central, size);
        u32(central, size);
        u16(central, name_len);
        u16(central, 0);  // extra
        u16(central, 0);  // comment
        u16(central, 0);  // disk
        u16(central, 0);  // internal attributes
        u32(central, e.unix_mode << 16);
        u32(central, offset);
        central += e.name;
    }
    const auto cd_offset = static_cast<std::uint32_t>(out.size());
    out += central;
    u32(out, 0x06054b50);
    u16(out, 0);
    u16(out, 0);
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u16(out, static_cast<std::uint32_t>(entries.size()));
    u32(out, static_cast<std::uint32_t>(central.size()));
    u32(out, cd_offset);
    u16(out, 0);
    return out;
}

}  // namespace ziptest
