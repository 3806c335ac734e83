#pragma once
// Composite formatting for localized texts: numbered placeholders
// "{index[,alignment][:format]}" filled from a list of arguments, "{{" and
// "}}" for the braces themselves. Formats come from data, so nothing in them
// can reach beyond the arguments given: a malformed placeholder, an index
// without an argument or a format that does not fit its argument raises
// FormatError. Numbers are written in the invariant culture.
//
// The shared formatter with this caller's limits: standard formats D, X/x, F,
// N, E/e, G/g, P, R (also for integers) with a precision of at most 99, and
// only simple custom patterns of '0', '#', ',' and one '.'; an alignment of at
// most 100000. Texts and flags ignore the format.
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "text/composite_format.h"

class FormatError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

using FormatArg = text::FormatArg;

std::string CompositeFormat(std::string_view format, const std::vector<FormatArg>& args);
