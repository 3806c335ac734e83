#pragma once
// Composite formatting with numbered placeholders: "{0}", "{1,5}", "{2:#.#}",
// "{0:d}", escaped braces "{{" and "}}". Number formats follow the usual
// standard letters (D, F, N, P, E, G, R, X) and custom patterns (0 # . , % ;
// quotes and backslash). Format texts may come from data files: a malformed
// one is reported as no result, never as a crash. Numbers are written with the
// invariant culture (point as decimal separator, comma as group separator).
#include <cstdint>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

namespace launcher {

// A text that does not read as a number where a number is required.
class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// One argument: none, a flag, an integer, a single- or double-precision number, or a text.
class FormatArg {
  public:
    enum class Kind { Null, Bool, Int, Float, Double, Text };

    FormatArg() = default;
    FormatArg(std::nullptr_t) {}
    FormatArg(bool b) : kind_(Kind::Bool), i_(b ? 1 : 0) {}
    template <typename T>
    requires(std::is_integral_v<T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char>) FormatArg(T v)
        : kind_(Kind::Int), i_(static_cast<int64_t>(v)), wide_(sizeof(T) > 4) {}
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

    // The argument's plain text form ("" for none, "True"/"False", shortest round-trip numbers).
    std::string ToString() const;

  private:
    Kind kind_ = Kind::Null;
    int64_t i_ = 0;
    double d_ = 0;
    std::string s_;
    bool wide_ = false;
};

using FormatArgs = std::vector<FormatArg>;

// Fills format with args; none when the format is malformed or names an argument
// that is not there.
std::optional<std::string> TryFormat(std::string_view format, std::span<const FormatArg> args);

// One value with one format ("" = plain text form); none for a format that does not apply.
std::optional<std::string> TryFormatValue(const FormatArg& value, std::string_view format);

// Parses a number the way the progress API reads its arguments: optional white
// space, sign, digits with an optional fraction and exponent, "Infinity", "NaN".
std::optional<double> ParseFloatText(std::string_view text);

}  // namespace launcher
