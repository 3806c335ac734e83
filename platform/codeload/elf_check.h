#pragma once
// Checks a module image before the system's dynamic loader sees it. That
// loader trusts what the headers say: a table placed outside the image, a
// relocation aimed outside writable memory or a symbol index past the table
// makes it crash or abort the process instead of failing. So every structure
// it follows is checked against the image first: the ELF identity and class,
// the program headers and segments, the dynamic section, the string, symbol,
// hash and version tables, every relocation, and the init and fini functions.
#include <cstdint>
#include <span>
#include <string>

namespace codeload {

// "" when the loader may be given the image, else what is wrong with it.
std::string CheckImage(std::span<const std::uint8_t> image);

}  // namespace codeload
