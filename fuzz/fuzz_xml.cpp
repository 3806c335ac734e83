// The XML layer: any text either parses into a tree or raises XmlError.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "xml/xml.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    try {
        auto root = xml::XmlElement::Parse(std::string_view(reinterpret_cast<const char*>(data), size));
        (void)root.Attribute("id");
        (void)root.AttributeInt("size", 0);
    } catch (const xml::XmlError&) {
    }
    return 0;
}
