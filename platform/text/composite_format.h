#pragma once
// Composite formatting with numbered placeholders: "{0}", "{1,5}", "{2:#.#}",
// "{0:d}", escaped braces "{{" and "}}". Number formats follow the usual
// standard letters (D, F, N, P, E, G, R, X) and custom patterns (0 # . , % ;
// quotes and backslash). Format texts may come from data files: a malformed
// one is reported as no result, never as a crash. Numbers are written with the
// invariant culture (point as decimal separator, comma as group separator).
// The work is linear in the lengths of the format, the pattern and the result.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace text {

// One argument: none, a flag, an integer, a single- or double-precision number, or a text.
class FormatArg {
  public:
    enum class Kind { Null, Bool, Int, Float, Double, Text };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool b) : kind_(Kind::Bool), i_(b ? 1 : 0) {}
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v)
        : kind_(Kind::Int),
          i_(static_cast<int64_t>(v)),
          wide_(sizeof(T) > 4),
          unsigned_(std::is_unsigned_v<T>) {}
    FormatArg(float f) : kind_(Kind::Float), d_(f) {}
    FormatArg(double d) : kind_(Kind::Double), d_(d) {}
    FormatArg(const char* s) : kind_(s ? Kind::Text : Kind::Null), s_(s ? s : "") {}
    FormatArg(std::string s) : kind_(Kind::Text), s_(std::move(s)) {}
    FormatArg(std::string_view s) : kind_(Kind::Text), s_(s) {}
    FormatArg(const std::optional<std::string>& s) : kind_(s ? Kind::Text : Kind::Null), s_(s ? *s : "") {}

    Kind kind() const { return kind_; }
    bool IsNull() const { return kind_ == Kind::Null; }
    int64_t AsInt() const { return i_; }
    double AsDouble() const { return d_; }
    const std::string& AsText() const { return s_; }
    bool Wide() const { return wide_; }
    bool Unsigned() const { return unsigned_; }
    bool Negative() const { return kind_ == Kind::Int && !unsigned_ && i_ < 0; }
    // The integer's magnitude (an unsigned one as it is).
    uint64_t Magnitude() const {
        return Negative() ? 0 - static_cast<uint64_t>(i_) : static_cast<uint64_t>(i_);
    }

    // The argument's plain text form ("" for none, "True"/"False", shortest round-trip numbers).
    std::string ToString() const;

  private:
    Kind kind_ = Kind::Null;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    bool wide_ = false;
    bool unsigned_ = false;
};

using FormatArgs = std::vector<FormatArg>;

// What a caller accepts; the defaults accept the most. The callers pass theirs
// always, so a call names whose rules it follows.
struct FormatOptions {
    int max_precision = 999;      // of a standard format such as "F2"
    long max_alignment = 999999;  // of "{0,n}"
    // Custom patterns with literals, quotes, '%' and ';' sections; when false
    // only '0', '#', ',' and one '.' are accepted.
    bool full_custom_patterns = true;
    bool integer_round_trip = false;  // "R" accepted for an integer (its plain form)
};

// Fills format with args; none when the format is malformed or names an argument
// that is not there. `error`, when given, receives what was wrong.
std::optional<std::string> TryFormat(std::string_view format, std::span<const FormatArg> args,
                                     const FormatOptions& options, std::string* error = nullptr);

// One value with one format ("" = plain text form); none for a format that does not apply.
std::optional<std::string> TryFormatValue(const FormatArg& value, std::string_view format,
                                          const FormatOptions& options);

}  // namespace text
