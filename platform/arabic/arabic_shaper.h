#pragma once
// Arabic text shaper: joins Arabic letters into their presentation forms and
// reorders each line for a renderer that draws left to right. Stateless; safe
// from any thread.
#include <string>
#include <string_view>

namespace arabic {

class ArabicShaper {
  public:
    // UTF-8 in, UTF-8 out. Each line ('\n'-separated) is shaped and reordered on
    // its own, so wrapped text keeps its line order. Invalid UTF-8 bytes become
    // U+FFFD. Text without right-to-left letters comes back unchanged.
    static std::string Fix(std::string_view text);
};

}  // namespace arabic
