#pragma once
// The XML reader: parses a whole text into an element tree that owns its data.
// Only the standard character references are decoded; document type
// declarations are skipped and never expanded.
#include <cstdint>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace xml {

// A text that is not well-formed (no root element or more than one, a closing tag that
// does not match, text beside the root, an attribute given twice...) or nested too deep.
class XmlError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class XmlElement {
  public:
    XmlElement() = default;

    // Deepest nesting of elements that a text may have (the root is depth 1);
    // a deeper text is refused like a malformed one.
    static constexpr int kMaxDepth = 256;

    // Parses text and returns its root element; raises XmlError for a malformed text.
    static XmlElement Parse(std::string_view text);
    // Replaces this element's content with the root element of text.
    void LoadXml(std::string_view text) { *this = Parse(text); }

    const std::string& Name() const { return name_; }
    const std::vector<XmlElement>& Children() const { return children_; }
    // First direct child of that name, nullptr when there is none.
    const XmlElement* FirstChild(std::string_view name) const;
    // An attribute's text; none when the attribute is absent.
    std::optional<std::string> Attribute(std::string_view name) const;
    // An attribute as a 32-bit integer text; def when absent, empty or not an integer.
    int32_t AttributeInt(std::string_view name, int32_t def) const;
    const std::vector<std::pair<std::string, std::string>>& Attributes() const { return attributes_; }

  private:
    friend struct Builder;
    std::string name_;
    std::vector<std::pair<std::string, std::string>> attributes_;
    std::vector<XmlElement> children_;
};

}  // namespace xml
