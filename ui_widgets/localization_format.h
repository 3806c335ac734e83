#pragma once
// Composite formatting for localized texts: numbered placeholders
// "{index[,alignment][:format]}" filled from a list of arguments, "{{" and
// "}}" for the braces themselves. Formats come from data, so nothing in them
// can reach beyond the arguments given: a malformed placeholder, an index
// without an argument or a format that does not fit its argument raises
// FormatError. Numbers are written in the invariant culture.
//
// Numeric formats: D (integers), X/x (integers), F, N, E/e, G/g, P, R, each
// with an optional precision, and simple custom patterns of '0', '#', ',' and
// one '.'. Texts and flags ignore the format.
#include <cstdint>
#include <stdexcept>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class FormatArg {
  public:
    FormatArg(int v) : value_(static_cast<int64_t>(v)), bits_(32) {}  // NOLINT: arguments convert implicitly
    FormatArg(long v) : value_(static_cast<int64_t>(v)) {}            // NOLINT
    FormatArg(long long v) : value_(static_cast<int64_t>(v)) {}       // NOLINT
    FormatArg(unsigned v) : value_(static_cast<int64_t>(v)), bits_(32), unsigned_(true) {}  // NOLINT
    FormatArg(unsigned long v) : value_(static_cast<uint64_t>(v)), unsigned_(true) {}       // NOLINT
    FormatArg(unsigned long long v) : value_(static_cast<uint64_t>(v)), unsigned_(true) {}  // NOLINT
    FormatArg(double v) : value_(v) {}                                                      // NOLINT
    FormatArg(float v) : value_(static_cast<double>(v)), single_(true) {}                   // NOLINT
    FormatArg(bool v) : value_(v) {}                                                        // NOLINT
    FormatArg(const char* v) : value_(std::string(v ? v : "")) {}                           // NOLINT
    FormatArg(std::string v) : value_(std::move(v)) {}                                      // NOLINT
    FormatArg(std::string_view v) : value_(std::string(v)) {}                               // NOLINT

    // The argument written with a format ("" for none).
    std::string Format(std::string_view format) const;

  private:
    std::variant<int64_t, uint64_t, double, bool, std::string> value_;
    int bits_ = 64;          // width of the integer type, for hexadecimal output
    bool unsigned_ = false;  // an unsigned integer held as int64_t (32-bit)
    bool single_ = false;    // a 32-bit float: written with its own shortest digits
};

std::string CompositeFormat(std::string_view format, const std::vector<FormatArg>& args);
