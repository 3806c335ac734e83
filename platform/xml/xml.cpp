/*
 * Turns a text into an XmlElement tree with pugixml and answers lookups on it. Parse has pugixml
 * build a temporary document, insists on one root element with no text beside it, and lets Builder
 * copy that root into elements that own their strings, so nothing refers to the document
 * afterwards. Only names, attributes and child elements are copied; text inside an element is
 * dropped.
 */
#include "xml.h"

#include <cctype>
#include <charconv>
#include <pugixml.hpp>

namespace xml {

struct Builder {
    static void Fill(XmlElement& out, const pugi::xml_node& node, int depth) {
        // The copy recurses: a bound keeps a hostile document off the stack.
        if (depth > XmlElement::kMaxDepth)
            throw XmlError("Elements are nested deeper than " + std::to_string(XmlElement::kMaxDepth) + ".");
        out.name_ = node.name();
        for (auto a : node.attributes()) {
            // pugixml accepts a repeated attribute, so it is refused here by a search among those
            // already copied.
            if (out.Attribute(a.name()))
                throw XmlError(std::string("Duplicate attribute '") + a.name() + "' in element '" +
                               node.name() + "'.");
            out.attributes_.emplace_back(a.name(), a.value());
        }
        for (auto ch : node.children()) {
            if (ch.type() != pugi::node_element) continue;
            out.children_.emplace_back();
            // The reference to the new child stays valid during the call: the recursion appends
            // only to vectors further down, not to out.children_.
            Fill(out.children_.back(), ch, depth + 1);
        }
    }
};

XmlElement XmlElement::Parse(std::string_view text) {
    pugi::xml_document doc;
    // Standard escapes only: no doctype node, no entity expansion of any kind.
    // Fragment mode keeps what stands beside the root, so that it can be refused.
    unsigned flags = (pugi::parse_default | pugi::parse_fragment) & ~pugi::parse_doctype;
    pugi::xml_parse_result res = doc.load_buffer(text.data(), text.size(), flags, pugi::encoding_utf8);
    if (!res) throw XmlError(std::string(res.description()) + " at offset " + std::to_string(res.offset));
    pugi::xml_node root;
    for (pugi::xml_node node : doc.children()) {
        if (node.type() == pugi::node_element) {
            if (root) throw XmlError("There are multiple root elements.");
            root = node;
        } else if (node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata) {
            throw XmlError("Text is not allowed outside the root element.");
        }
    }
    // Fragment mode also accepts a text without any element, even an empty one, so the root is
    // checked here.
    if (!root) throw XmlError("Root element is missing.");
    XmlElement out;
    Builder::Fill(out, root, 1);
    return out;
}

const XmlElement* XmlElement::FirstChild(std::string_view name) const {
    for (auto& c : children_)
        if (c.name_ == name) return &c;
    return nullptr;
}

std::optional<std::string> XmlElement::Attribute(std::string_view name) const {
    for (auto& [k, v] : attributes_)
        if (k == name) return v;
    return std::nullopt;
}

int32_t XmlElement::AttributeInt(std::string_view name, int32_t def) const {
    auto v = Attribute(name);
    if (!v) return def;
    std::string_view s = *v;
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    // from_chars takes no plus sign, so one is stripped; a second sign is refused, or "+-5" would
    // read as -5.
    if (!s.empty() && s.front() == '+') {
        s.remove_prefix(1);
        if (!s.empty() && (s.front() == '-' || s.front() == '+')) return def;
    }
    if (s.empty()) return def;
    int32_t out = 0;
    auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be used and fit 32 bits: " +12 " gives 12, while "12a" and "2147483648"
    // give def.
    if (ec != std::errc() || p != s.data() + s.size()) return def;
    return out;
}

}  // namespace xml
