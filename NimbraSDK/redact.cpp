#include "redact.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>

namespace Nimbra::detail {
namespace {

constexpr int kMaxLevel = 40;                   // a quote at level 40 needs 2^39 - 1 backslashes before it
constexpr size_t kMaxSearch = size_t{1} << 28;  // bytes searched for masked values in a message

int HexDigit(long c) {
    if (c >= '0' && c <= '9') return static_cast<int>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<int>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<int>(c - 'A' + 10);
    return -1;
}

bool IsJsonSpace(long c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// One character of a string at some level of encoding. Level 0 is the raw
// text; a string at level n is read from the characters of level n - 1: an
// unescaped quote closes it, a backslash starts an escape. Decoding is lenient
// (a bad escape gives an unknown character and reading goes on), so a value is
// masked to where the reader would have taken it to end.
struct Item {
    enum Kind { Char, Quote, End } kind = End;
    long c = -1;     // the character; -1 for one that a bad escape stands for
    size_t end = 0;  // raw offset after it; for End, where the string was cut
};

class Decoder {
  public:
    explicit Decoder(std::string_view text) : t_(text) {}

    Item Read(size_t pos, int level) const {
        if (level == 0) {
            if (pos >= t_.size()) return {Item::End, -1, t_.size()};
            return {Item::Char, static_cast<unsigned char>(t_[pos]), pos + 1};
        }
        Item x = Read(pos, level - 1);
        if (x.kind == Item::End) return x;
        if (x.kind == Item::Quote) return {Item::End, -1, pos};  // the enclosing string closed
        if (x.c == '"') return {Item::Quote, '"', x.end};
        if (x.c != '\\') return x;
        Item e = Read(x.end, level - 1);
        if (e.kind == Item::End) return e;
        if (e.kind == Item::Quote) return {Item::End, -1, x.end};
        if (e.c == 'u') {
            size_t p = e.end;
            long code = 0;
            for (int k = 0; k < 4; ++k) {
                Item h = Read(p, level - 1);
                int d = h.kind == Item::Char ? HexDigit(h.c) : -1;
                if (d < 0) return {Item::Char, -1, p};
                code = code * 16 + d;
                p = h.end;
            }
            return {Item::Char, code, p};
        }
        static constexpr std::string_view kFrom = "\"\\/bfnrt", kTo = "\"\\/\b\f\n\r\t";
        auto k = e.c >= 0 && e.c < 0x80 ? kFrom.find(static_cast<char>(e.c)) : std::string_view::npos;
        return {Item::Char, k == std::string_view::npos ? -1 : static_cast<unsigned char>(kTo[k]), e.end};
    }

    size_t size() const { return t_.size(); }

  private:
    std::string_view t_;
};

void AppendUtf8(std::string& out, long c) {
    if (c < 0) return;
    auto u = static_cast<unsigned long>(c);
    if (u < 0x80) {
        out += static_cast<char>(u);
    } else if (u < 0x800) {
        out += static_cast<char>(0xC0 | (u >> 6));
        out += static_cast<char>(0x80 | (u & 0x3F));
    } else {
        out += static_cast<char>(0xE0 | (u >> 12));
        out += static_cast<char>(0x80 | ((u >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (u & 0x3F));
    }
}

// The characters of [begin, end) read at `level` (0: the raw bytes).
std::string DecodeRange(const Decoder& d, size_t begin, size_t end, int level) {
    std::string out;
    size_t p = begin;
    while (p < end) {
        Item it = d.Read(p, level);
        if (it.kind == Item::End || it.end > end || it.end <= p) break;
        if (it.kind == Item::Quote)
            out += '"';
        else if (level == 0)
            out += static_cast<char>(it.c);
        else
            AppendUtf8(out, it.c);
        p = it.end;
    }
    return out;
}

// A text as the JSON writer writes it inside a string.
std::string JsonEscape(const std::string& s) {
    std::string quoted = nlohmann::json(s).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
    return quoted.substr(1, quoted.size() - 2);
}

// How a quote is written at `level`: 2^(level-1) - 1 backslashes and the quote.
std::string QuoteAt(int level) {
    return std::string((size_t{1} << (level - 1)) - 1, '\\') + '"';
}

class Scanner {
  public:
    Scanner(std::string_view text, std::string_view key)
        : d_(text), key_(key), budget_(64 * text.size() + 4096), ends_(kMaxLevel + 1) {}

    // The value found after the key whose content starts at `at` at `level`, if any.
    bool MatchAt(size_t at, int level, MaskedValue& v) {
        size_t p = at;
        for (char k : key_) {
            Item it = d_.Read(p, level);
            if (it.kind != Item::Char || it.c >= 0x80 || it.c < 0 ||
                std::tolower(static_cast<int>(it.c)) != std::tolower(static_cast<unsigned char>(k)))
                return false;
            p = it.end;
        }
        Item close = d_.Read(p, level);
        if (close.kind != Item::Quote) return false;
        p = SkipSpace(close.end, level - 1);
        Item colon = d_.Read(p, level - 1);
        if (colon.kind != Item::Char || colon.c != ':') return false;
        p = SkipSpace(colon.end, level - 1);
        Item first = d_.Read(p, level - 1);
        if (first.kind != Item::Char) return false;
        v = MaskedValue{};
        v.begin = p;
        v.level = level;
        if (first.c == '"') {
            v.is_string = true;
            v.content_begin = first.end;
            v.end = StringEnd(first.end, level, &v.content_end);
        } else {
            v.is_structured = first.c == '{' || first.c == '[';
            v.end = ValueEnd(p, level);
            v.content_begin = v.begin;
            v.content_end = v.end;
            // A bare value ends at its separator: the spaces before it are not its own.
            while (v.content_end > v.content_begin && IsJsonSpace(Raw(v.content_end - 1))) --v.content_end;
        }
        return v.end > v.begin;
    }

    bool OverBudget() const { return budget_ == 0; }

  private:
    long Raw(size_t i) const { return d_.Read(i, 0).c; }

    bool Left() const { return budget_ > 0; }

    // Reads one item and pays for it: deeper levels and longer escapes cost more.
    Item ReadPaid(size_t p, int level) {
        Item it = d_.Read(p, level);
        size_t cost =
            static_cast<size_t>(std::max(level, 1)) * std::max<size_t>(1, it.end > p ? it.end - p : 1);
        budget_ -= std::min(budget_, cost);
        return it;
    }

    size_t SkipSpace(size_t p, int level) {
        while (Left()) {
            Item it = ReadPaid(p, level);
            if (it.kind != Item::Char || !IsJsonSpace(it.c)) break;
            p = it.end;
        }
        return p;
    }

    // After the closing quote of the string whose content starts at `p`.
    size_t StringEnd(size_t p, int level, size_t* content_end = nullptr) {
        while (Left()) {
            Item it = ReadPaid(p, level);
            if (it.kind == Item::Quote) {
                if (content_end) *content_end = p;
                return it.end;
            }
            if (it.kind == Item::End) {
                if (content_end) *content_end = it.end;
                return it.end;
            }
            p = it.end;
        }
        if (content_end) *content_end = d_.size();
        return d_.size();
    }

    // After an object, an array (with all nested in it) or a bare word that
    // starts at `p`; the structure is written in the characters of level - 1.
    size_t ValueEnd(size_t p, int level) {
        Item first = d_.Read(p, level - 1);
        if (first.c == '{' || first.c == '[') {
            auto& known = ends_[level];
            if (auto hit = known.find(p); hit != known.end()) return hit->second;
            // Openers still open, so each one's end is known once for all keys inside it.
            std::vector<size_t> open;
            size_t q = p;
            size_t end = d_.size();
            bool closed = false;
            while (!closed && Left()) {
                Item it = ReadPaid(q, level - 1);
                if (it.kind != Item::Char) {
                    end = it.kind == Item::End ? it.end : q;
                    break;
                }
                if (it.c == '"') {
                    q = StringEnd(it.end, level);
                    continue;
                }
                if (it.c == '{' || it.c == '[') {
                    if (auto hit = known.find(q); hit != known.end()) {
                        // Scanned before from here: everything up to its end is known.
                        if (open.empty()) return hit->second;
                        q = hit->second;
                        continue;
                    }
                    open.push_back(q);
                } else if ((it.c == '}' || it.c == ']') && !open.empty()) {
                    known[open.back()] = it.end;
                    open.pop_back();
                    if (open.empty()) {
                        end = it.end;
                        closed = true;
                    }
                }
                q = it.end;
            }
            if (!closed && OverBudget()) end = d_.size();
            for (size_t o : open) known[o] = end;
            return end;
        }
        size_t q = p;
        while (Left()) {
            Item it = ReadPaid(q, level - 1);
            if (it.kind != Item::Char || it.c == ',' || it.c == '}' || it.c == ']') return q;
            q = it.end;
        }
        return d_.size();
    }

    Decoder d_;
    std::string_view key_;
    size_t budget_;
    std::vector<std::unordered_map<size_t, size_t>> ends_;  // per level: opener -> after its end
};

}  // namespace

Masked MaskKeyValues(std::string_view text, std::string_view key) {
    Masked out;
    Scanner scanner(text, key);
    size_t backslashes = 0;
    for (size_t q = 0; q < text.size(); ++q) {
        char c = text[q];
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // A quote of level n is written with 2^(n-1) - 1 backslashes before it, or
        // as \u0022 after 2^(n-2) of them; try every level the backslashes allow.
        int lowest = 0, highest = 0;
        size_t content = q + 1;
        if (c == '"') {
            lowest = 1;
            while (highest < kMaxLevel && (size_t{1} << highest) - 1 <= backslashes) ++highest;
        } else if (c == 'u' && backslashes > 0 && text.substr(q + 1, 4) == "0022") {
            lowest = 2;
            highest = 1;
            while (highest < kMaxLevel && (size_t{1} << (highest - 1)) <= backslashes) ++highest;
            content = q + 5;
        }
        if (lowest > 0) {
            for (int level = lowest; level <= highest; ++level) {
                MaskedValue v;
                if (scanner.MatchAt(content, level, v)) out.values.push_back(v);
                if (scanner.OverBudget()) break;
            }
            if (scanner.OverBudget()) {
                // Too costly to tell where the rest ends: mask all of it.
                MaskedValue v;
                v.begin = v.content_begin = q + 1;
                v.end = v.content_end = text.size();
                if (v.end > v.begin) out.values.push_back(v);
                break;
            }
        }
        backslashes = 0;
    }
    // Replace the union of the values; overlapping ones become one mask.
    std::vector<MaskedValue> spans = out.values;
    std::sort(spans.begin(), spans.end(),
              [](const MaskedValue& a, const MaskedValue& b) { return a.begin < b.begin; });
    out.text.reserve(text.size());
    size_t copied = 0;
    for (size_t i = 0; i < spans.size();) {
        size_t begin = spans[i].begin, end = spans[i].end;
        int level = spans[i].level;
        for (++i; i < spans.size() && spans[i].begin < end; ++i) end = std::max(end, spans[i].end);
        out.text.append(text, copied, begin - copied);
        out.text += QuoteAt(level) + "<redacted>" + QuoteAt(level);
        copied = end;
    }
    out.text.append(text.substr(copied));
    return out;
}

namespace {

// Every occurrence of `form` in `text`, in time linear in both (a long value
// against a long message of the same characters).
void FindAll(std::string_view text, std::string_view form, std::vector<std::pair<size_t, size_t>>& found) {
    std::vector<size_t> fail(form.size(), 0);
    for (size_t i = 1, k = 0; i < form.size(); ++i) {
        while (k > 0 && form[i] != form[k]) k = fail[k - 1];
        if (form[i] == form[k]) ++k;
        fail[i] = k;
    }
    for (size_t i = 0, k = 0; i < text.size(); ++i) {
        while (k > 0 && text[i] != form[k]) k = fail[k - 1];
        if (text[i] == form[k]) ++k;
        if (k == form.size()) {
            found.emplace_back(i + 1 - k, i + 1);
            k = fail[k - 1];
        }
    }
}

// Where the piece the reader read last lies in the source, from the position
// its message gives ("at line L, column C"): the piece ends there. The reader
// writes control characters of the piece as <U+XXXX>.
bool LocateLastRead(std::string_view message, std::string_view source, size_t piece_begin, size_t piece_end,
                    size_t& src_begin, size_t& src_end) {
    std::string_view head = message.substr(0, piece_begin);
    auto at = head.rfind("at line ");
    if (at == std::string_view::npos) return false;
    char* rest = nullptr;
    std::string tail(head.substr(at + 8));
    unsigned long line = std::strtoul(tail.c_str(), &rest, 10);
    if (!rest || std::string_view(rest).substr(0, 9) != ", column ") return false;
    unsigned long column = std::strtoul(rest + 9, nullptr, 10);
    size_t offset = 0;
    for (unsigned long l = 1; l < line; ++l) {
        offset = source.find('\n', offset);
        if (offset == std::string_view::npos) return false;
        ++offset;
    }
    std::string_view piece = message.substr(piece_begin, piece_end - piece_begin);
    // The column counts the character read last; allow for one either way.
    for (long shift : {0L, 1L, -1L}) {
        long long end = static_cast<long long>(offset) + static_cast<long long>(column) + shift;
        if (end < 0 || end > static_cast<long long>(source.size())) continue;
        // Walk back from the end, rendering as the reader does.
        size_t s = static_cast<size_t>(end);
        size_t m = piece.size();
        bool ok = true;
        while (m > 0) {
            if (s == 0) {
                ok = false;
                break;
            }
            auto c = static_cast<unsigned char>(source[s - 1]);
            std::string shown(1, static_cast<char>(c));
            if (c <= 0x1F) {
                char buf[16];
                std::snprintf(buf, sizeof buf, "<U+%.4X>", c);
                shown = buf;
            }
            if (shown.size() > m || piece.substr(m - shown.size(), shown.size()) != shown) {
                ok = false;
                break;
            }
            m -= shown.size();
            --s;
        }
        if (ok) {
            src_begin = s;
            src_end = static_cast<size_t>(end);
            return true;
        }
    }
    return false;
}

}  // namespace

std::string MaskInMessage(std::string_view message, std::string_view source, const Masked& masked) {
    if (masked.values.empty()) return std::string(message);
    std::vector<std::pair<size_t, size_t>> cuts;  // ranges of the message to mask
    std::vector<MaskedValue> values = masked.values;
    std::sort(values.begin(), values.end(),
              [](const MaskedValue& a, const MaskedValue& b) { return a.begin < b.begin; });
    std::set<std::string> forms;
    Decoder d(source);
    size_t structured_end = 0;  // an object or array inside another one is searched as part of it
    for (const auto& v : values) {
        if (v.is_structured) {
            if (v.end <= structured_end) continue;
            structured_end = v.end;
        }
        std::string decoded =
            DecodeRange(d, v.content_begin, v.content_end, v.is_string ? v.level : v.level - 1);
        std::string once = DecodeRange(d, v.content_begin, v.content_end, v.level >= 2 ? 1 : 0);
        forms.insert(std::string(source.substr(v.content_begin, v.content_end - v.content_begin)));
        forms.insert(JsonEscape(decoded));
        forms.insert(JsonEscape(once));
        forms.insert(std::move(decoded));
    }
    forms.erase(std::string());
    // Thousands of different values and a long message: searching each would take
    // too long, and nothing of the message can be told safe.
    if (forms.size() * message.size() > kMaxSearch) return "<redacted>";
    for (const auto& form : forms) FindAll(message, form, cuts);
    // The piece read last may hold only the start of a value (a cut or a bad escape).
    static constexpr std::string_view kLastRead = "; last read: '";
    if (auto at = message.rfind(kLastRead); at != std::string_view::npos) {
        size_t piece_begin = at + kLastRead.size();
        // The reader may add what it expected ("; expected '}'") after the piece.
        size_t piece_end = message.rfind('\'');
        static constexpr std::string_view kExpected = "'; expected ";
        if (auto e = message.rfind(kExpected);
            e != std::string_view::npos && e >= piece_begin && message.size() - e - kExpected.size() <= 32)
            piece_end = e;
        if (piece_end == std::string_view::npos || piece_end < piece_begin) piece_end = message.size();
        size_t src_begin = 0, src_end = 0;
        if (!LocateLastRead(message, source, piece_begin, piece_end, src_begin, src_end)) {
            cuts.emplace_back(piece_begin, piece_end);
        } else {
            // Message offsets of each source byte of the piece, against the
            // masked spans in order.
            size_t m = piece_begin;
            size_t next = 0, covered = 0;  // values begun so far cover up to `covered`
            for (size_t s = src_begin; s < src_end; ++s) {
                size_t width = static_cast<unsigned char>(source[s]) <= 0x1F ? 8 : 1;
                while (next < values.size() && values[next].begin <= s)
                    covered = std::max(covered, values[next++].end);
                if (s < covered) cuts.emplace_back(m, m + width);
                m += width;
            }
        }
    }
    std::sort(cuts.begin(), cuts.end());
    std::string out;
    size_t copied = 0;
    for (size_t i = 0; i < cuts.size();) {
        size_t begin = cuts[i].first, end = cuts[i].second;
        for (++i; i < cuts.size() && cuts[i].first <= end; ++i) end = std::max(end, cuts[i].second);
        if (begin < copied) begin = copied;
        if (end <= begin) continue;
        out.append(message.substr(copied, begin - copied));
        out += "<redacted>";
        copied = end;
    }
    out.append(message.substr(copied));
    return out;
}

}  // namespace Nimbra::detail
