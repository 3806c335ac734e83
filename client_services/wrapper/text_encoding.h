#pragma once
// UTF-8 and UTF-16 conversions of the client services (the plugin's Java side
// counts in UTF-16 code units). Invalid input becomes U+FFFD, one per maximal
// invalid subpart of UTF-8 and per lone surrogate of UTF-16.
#include <string>
#include <string_view>

namespace ThirdParty::Wrapper::ExtensionsDefs {

std::u16string ToUtf16(std::string_view s);
std::string ToUtf8(std::u16string_view s);
// The text with every invalid UTF-8 sequence replaced by U+FFFD.
std::string ValidUtf8(std::string_view s);

}  // namespace ThirdParty::Wrapper::ExtensionsDefs
