#include "serializable.h"

#include <cctype>
#include <limits>

#include "text/json_nesting.h"

namespace Nimbra {

SerializationException::SerializationException(const std::string& message, const std::string& source,
                                               std::string destination)
    : SerializationException(message, source, std::move(destination), nullptr) {}

SerializationException::SerializationException(const std::string& message, const std::string& source,
                                               std::string destination, std::exception_ptr innerException)
    : nlohmann::json::exception(0, message.c_str()),
      message_(message),
      destination_(std::move(destination)),
      inner_(std::move(innerException)) {
    Source(source);
}

std::string SerializationException::ToString() const {
    return "SerializationException: " + message_ + "\nSource: " + Source() +
           "\nDestination Type: " + destination_ + "\n" + StackTrace();
}

std::string Serializable::ToJson() const {
    try {
        return ToJsonValue().dump();
    } catch (const std::exception& e) {
        throw SerializationException(e.what(), TypeName(), "json");
    }
}

namespace detail {

using Json = nlohmann::ordered_json;

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i])))
            return false;
    return true;
}

std::string KindName(const Json& v) {
    switch (v.type()) {
        case Json::value_t::null:
            return "Null";
        case Json::value_t::boolean:
            return "Boolean";
        case Json::value_t::number_integer:
        case Json::value_t::number_unsigned:
            return "Integer";
        case Json::value_t::number_float:
            return "Float";
        case Json::value_t::string:
            return "String";
        case Json::value_t::array:
            return "StartArray";
        case Json::value_t::object:
            return "StartObject";
        default:
            return "Undefined";
    }
}

void Fail(const Json& v, std::string_view type) {
    std::string shown = v.is_structured() ? KindName(v) : v.dump();
    throw ConversionError("Error converting value " + shown + " to type '" + std::string(type) + "'.");
}

std::optional<Json> Parse(std::string_view json) {
    // Copying and writing a value recurse per level, so a deeper answer must not be read.
    if (json.find_first_not_of(" \t\n\v\f\r") == std::string_view::npos) return std::nullopt;
    if (text::JsonNestsDeeperThan(json, kMaxDepth))
        throw ConversionError("The JSON nests deeper than " + std::to_string(kMaxDepth) + " levels.");
    return Json::parse(json);  // a parse_error carries the reader's message
}

namespace {

// An integer value of the number, or nullopt when it has none (fraction, out of range).
std::optional<long long> IntegerOf(const Json& v) {
    if (v.is_number_integer()) {
        if (v.is_number_unsigned()) {
            auto u = v.get<unsigned long long>();
            if (u > static_cast<unsigned long long>(std::numeric_limits<long long>::max()))
                return std::nullopt;
            return static_cast<long long>(u);
        }
        return v.get<long long>();
    }
    if (v.is_number_float()) {
        double d = v.get<double>();
        if (d >= -9.2e18 && d <= 9.2e18 && static_cast<double>(static_cast<long long>(d)) == d)
            return static_cast<long long>(d);
        return std::nullopt;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (s.empty()) return std::nullopt;
        size_t pos = 0;
        try {
            long long n = std::stoll(s, &pos, 10);
            if (pos == s.size()) return n;
        } catch (const std::exception&) {
        }
    }
    return std::nullopt;
}

}  // namespace

void ReadValue(const Json& v, std::optional<std::string>& out) {
    if (v.is_null())
        out.reset();
    else if (v.is_string())
        out = v.get<std::string>();
    else if (v.is_boolean() || v.is_number())
        out = v.dump();
    else
        Fail(v, "String");
}

void ReadValue(const Json& v, bool& out) {
    if (v.is_boolean()) {
        out = v.get<bool>();
        return;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        if (EqualsIgnoreCase(s, "true")) {
            out = true;
            return;
        }
        if (EqualsIgnoreCase(s, "false")) {
            out = false;
            return;
        }
    } else if (v.is_number_integer()) {
        out = v.get<long long>() != 0;
        return;
    }
    Fail(v, "Boolean");
}

void ReadValue(const Json& v, int32_t& out) {
    auto n = IntegerOf(v);
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        Fail(v, "Int32");
    out = static_cast<int32_t>(*n);
}

void ReadValue(const Json& v, int64_t& out) {
    auto n = IntegerOf(v);
    if (!n) Fail(v, "Int64");
    out = *n;
}

void ReadValue(const Json& v, AnyMap& out) {
    if (v.is_null() || v.is_object())
        out = v;
    else
        Fail(v, "Dictionary");
}

void ReadValue(const Json& v, std::optional<std::vector<std::string>>& out) {
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_array()) Fail(v, "List<String>");
    std::vector<std::string> list;
    for (auto& e : v) {
        std::optional<std::string> s;
        ReadValue(e, s);
        if (!s) Fail(e, "String");
        list.push_back(*s);
    }
    out = std::move(list);
}

std::optional<int32_t> ReadEnumNumber(const Json& v) {
    if (!v.is_number() && !v.is_string()) return std::nullopt;
    auto n = IntegerOf(v);
    if (!n || *n < std::numeric_limits<int32_t>::min() || *n > std::numeric_limits<int32_t>::max())
        return std::nullopt;
    return static_cast<int32_t>(*n);
}

}  // namespace detail
}  // namespace Nimbra
