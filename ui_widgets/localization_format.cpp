#include "ui_widgets/localization_format.h"

std::string CompositeFormat(std::string_view format, const std::vector<FormatArg>& args) {
    static const text::FormatOptions kOptions = [] {
        text::FormatOptions o;
        o.max_precision = 99;
        o.max_alignment = 100000;
        o.full_custom_patterns = false;
        o.integer_round_trip = true;
        return o;
    }();
    std::string error;
    auto out = text::TryFormat(format, args, kOptions, &error);
    if (!out) throw FormatError(error);
    return *out;
}
