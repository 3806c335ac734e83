#pragma once
// How deeply a JSON text nests, counted without parsing it: a reader's result
// is copied and destroyed recursively, so a text nested too deep must be
// refused before it is read.
#include <cstddef>
#include <string_view>

namespace text {

// True when objects and arrays, outside strings, nest deeper than max_depth.
// Closing brackets without an opening one count for nothing.
bool JsonNestsDeeperThan(std::string_view json, size_t max_depth);

}  // namespace text
