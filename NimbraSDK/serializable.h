#pragma once
// JSON base of every record exchanged with the Android side.
//
// A record lists its fields once, in declaration order, with NIMBRA_RECORD
// (keys equal to the field names) or NIMBRA_RECORD_TABLE (keys given):
//
//   struct PurchaseOptions : Serializable {
//       std::optional<std::string> orderToken;
//       NIMBRA_RECORD(PurchaseOptions, orderToken)
//   };
//
// Writing keeps that order and writes every field (nulls included, enumerations
// as numbers); reading matches each key exactly first, then ignoring case.
#include <array>
#include <cstddef>
#include <cstdint>
#include <exception>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace Nimbra {

// A map from text to any value, kept in its own order: a JSON object, or the
// JSON null for "no map".
using AnyMap = nlohmann::ordered_json;

// A conversion failure of a record. Its base is the JSON library's exception.
class SerializationException : public nlohmann::json::exception {
  public:
    SerializationException(const std::string& message, const std::string& source, std::string destination);
    SerializationException(const std::string& message, const std::string& source, std::string destination,
                           std::exception_ptr innerException);
    virtual ~SerializationException() = default;

    virtual std::string ToString() const;
    virtual const std::string& Source() const { return source_; }
    virtual void Source(std::string value) { source_ = std::move(value); }
    const std::string& Destination() const { return destination_; }
    const std::string& Message() const { return message_; }
    std::exception_ptr InnerException() const { return inner_; }
    // C++ exceptions carry no stack trace here: the text is empty.
    std::string StackTrace() const { return {}; }

  private:
    std::string message_;
    std::string source_;
    std::string destination_;
    std::exception_ptr inner_;
};

class Serializable {
  public:
    virtual ~Serializable() = default;

    // The record's actual type, written compact, in declaration order.
    std::string ToJson() const;

    // Reads a record of type T; nullptr for the JSON null or an empty text.
    template <typename T>
    static std::shared_ptr<T> FromJson(std::string_view json);
    template <typename T>
    static std::shared_ptr<T> FromJson(const std::string& json) {
        return FromJson<T>(std::string_view(json));
    }
    template <typename T>
    static std::shared_ptr<T> FromJson(const char* json) {
        return json ? FromJson<T>(std::string_view(json)) : FromJson<T>(std::optional<std::string>());
    }
    // A missing text is a failure.
    template <typename T>
    static std::shared_ptr<T> FromJson(const std::optional<std::string>& json);

    // The simple name of the record's actual type.
    virtual std::string TypeName() const = 0;
    // The record as a JSON object (no conversion to text yet).
    virtual nlohmann::ordered_json ToJsonValue() const = 0;
    // Fills the fields from a JSON object; throws on a value that does not convert.
    virtual void ReadJsonObject(const nlohmann::ordered_json& object) = 0;

  protected:
    Serializable() = default;
    Serializable(const Serializable&) = default;
    Serializable& operator=(const Serializable&) = default;
};

// Names of an enumeration's values, for reading them by name. Specialised per enumeration.
template <typename E>
struct EnumNames;

namespace detail {

// A reading failure below a record; FromJson turns it into a SerializationException.
class ConversionError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

bool EqualsIgnoreCase(std::string_view a, std::string_view b);
std::string KindName(const nlohmann::ordered_json& v);
[[noreturn]] void Fail(const nlohmann::ordered_json& v, std::string_view type);
// Objects and arrays nested deeper than this do not read.
inline constexpr size_t kMaxDepth = 512;
// Parses a text the reader accepts; nullopt for an empty (or blank) text.
// Throws ConversionError for a text nested deeper than kMaxDepth.
std::optional<nlohmann::ordered_json> Parse(std::string_view json);

template <typename R, typename M>
struct Field {
    const char* key;
    M R::*member;
};
template <typename R, typename M>
constexpr Field<R, M> MakeField(const char* key, M R::*member) {
    return {key, member};
}

template <typename T>
struct IsSharedRecord : std::false_type {};
template <typename T>
struct IsSharedRecord<std::shared_ptr<T>> : std::is_base_of<Serializable, T> {};

// ---- writing one value ----
inline nlohmann::ordered_json WriteValue(const std::optional<std::string>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
}
inline nlohmann::ordered_json WriteValue(bool v) {
    return v;
}
inline nlohmann::ordered_json WriteValue(int32_t v) {
    return v;
}
inline nlohmann::ordered_json WriteValue(int64_t v) {
    return v;
}
inline nlohmann::ordered_json WriteValue(const AnyMap& v) {
    return v;
}
inline nlohmann::ordered_json WriteValue(const std::optional<std::vector<std::string>>& v) {
    return v ? nlohmann::ordered_json(*v) : nlohmann::ordered_json();
}
template <typename E>
requires std::is_enum_v<E> nlohmann::ordered_json WriteValue(E v) {
    return static_cast<std::underlying_type_t<E>>(v);
}
template <typename T>
requires IsSharedRecord<T>::value nlohmann::ordered_json WriteValue(const T& v) {
    return v ? v->ToJsonValue() : nlohmann::ordered_json();
}

// ---- reading one value ----
void ReadValue(const nlohmann::ordered_json& v, std::optional<std::string>& out);
void ReadValue(const nlohmann::ordered_json& v, bool& out);
void ReadValue(const nlohmann::ordered_json& v, int32_t& out);
void ReadValue(const nlohmann::ordered_json& v, int64_t& out);
void ReadValue(const nlohmann::ordered_json& v, AnyMap& out);
void ReadValue(const nlohmann::ordered_json& v, std::optional<std::vector<std::string>>& out);
// An integer of any size that fits in int32, or nullopt.
std::optional<int32_t> ReadEnumNumber(const nlohmann::ordered_json& v);

template <typename E>
requires std::is_enum_v<E>
void ReadValue(const nlohmann::ordered_json& v, E& out) {
    if (auto n = ReadEnumNumber(v)) {
        out = static_cast<E>(*n);
        return;
    }
    if (v.is_string()) {
        const auto& s = v.get_ref<const std::string&>();
        for (auto& [name, value] : EnumNames<E>::values)
            if (name == s) {
                out = value;
                return;
            }
        for (auto& [name, value] : EnumNames<E>::values)
            if (EqualsIgnoreCase(name, s)) {
                out = value;
                return;
            }
    }
    Fail(v, EnumNames<E>::type_name);
}

template <typename T>
requires IsSharedRecord<T>::value void ReadValue(const nlohmann::ordered_json& v, T& out) {
    using R = typename T::element_type;
    if (v.is_null()) {
        out = nullptr;
        return;
    }
    if (!v.is_object()) Fail(v, R::kTypeName);
    auto r = std::make_shared<R>();
    r->ReadJsonObject(v);
    out = std::move(r);
}

template <typename R, typename Tuple>
nlohmann::ordered_json WriteRecord(const R& r, const Tuple& fields) {
    nlohmann::ordered_json out = nlohmann::ordered_json::object();
    std::apply([&](const auto&... f) { ((out[f.key] = WriteValue(r.*(f.member))), ...); }, fields);
    return out;
}

// Key by key, in the text's order: a field whose key matches exactly, else one
// that matches ignoring case; keys without a field are skipped.
template <typename R, typename Tuple>
void ReadRecord(R& r, const Tuple& fields, const nlohmann::ordered_json& object) {
    if (!object.is_object()) Fail(object, R::kTypeName);
    for (auto it = object.begin(); it != object.end(); ++it) {
        const std::string& key = it.key();
        bool done = false;
        std::apply(
            [&](const auto&... f) {
                ((!done && key == f.key ? (ReadValue(it.value(), r.*(f.member)), done = true) : false), ...);
            },
            fields);
        std::apply(
            [&](const auto&... f) {
                ((!done && EqualsIgnoreCase(key, f.key) ? (ReadValue(it.value(), r.*(f.member)), done = true)
                                                        : false),
                 ...);
            },
            fields);
    }
}

}  // namespace detail

template <typename T>
std::shared_ptr<T> Serializable::FromJson(std::string_view json) {
    static_assert(std::is_base_of_v<Serializable, T>);
    try {
        auto parsed = detail::Parse(json);
        if (!parsed || parsed->is_null()) return nullptr;
        if (!parsed->is_object()) detail::Fail(*parsed, T::kTypeName);
        auto record = std::make_shared<T>();
        record->ReadJsonObject(*parsed);
        return record;
    } catch (const std::exception& e) {
        throw SerializationException(e.what(), std::string(json), T::kTypeName);
    }
}

template <typename T>
std::shared_ptr<T> Serializable::FromJson(const std::optional<std::string>& json) {
    if (!json) throw SerializationException("Value cannot be null. (Parameter 'value')", "", T::kTypeName);
    return FromJson<T>(std::string_view(*json));
}

}  // namespace Nimbra

#define NIMBRA_PP_CAT(a, b) NIMBRA_PP_CAT_(a, b)
#define NIMBRA_PP_CAT_(a, b) a##b
#define NIMBRA_PP_NARGS(...) NIMBRA_PP_NARGS_(__VA_OPT__(__VA_ARGS__, ) 8, 7, 6, 5, 4, 3, 2, 1, 0)
#define NIMBRA_PP_NARGS_(_1, _2, _3, _4, _5, _6, _7, _8, N, ...) N
#define NIMBRA_FIELD(R, f) ::Nimbra::detail::MakeField(#f, &R::f)
#define NIMBRA_PP_FIELDS_0(R)
#define NIMBRA_PP_FIELDS_1(R, a) NIMBRA_FIELD(R, a)
#define NIMBRA_PP_FIELDS_2(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_1(R, __VA_ARGS__)
#define NIMBRA_PP_FIELDS_3(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_2(R, __VA_ARGS__)
#define NIMBRA_PP_FIELDS_4(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_3(R, __VA_ARGS__)
#define NIMBRA_PP_FIELDS_5(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_4(R, __VA_ARGS__)
#define NIMBRA_PP_FIELDS_6(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_5(R, __VA_ARGS__)
#define NIMBRA_PP_FIELDS_7(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_6(R, __VA_ARGS__)
#define NIMBRA_PP_FIELDS_8(R, a, ...) NIMBRA_FIELD(R, a), NIMBRA_PP_FIELDS_7(R, __VA_ARGS__)

// Field table with explicit keys: NIMBRA_RECORD_TABLE(R, NIMBRA_FIELD_KEY(R, "key", field), ...).
#define NIMBRA_FIELD_KEY(R, key, f) ::Nimbra::detail::MakeField(key, &R::f)
#define NIMBRA_RECORD_TABLE(R, ...)                                        \
  public:                                                                  \
    static constexpr const char* kTypeName = #R;                           \
    static auto FieldTable() {                                             \
        return std::make_tuple(__VA_ARGS__);                               \
    }                                                                      \
    std::string TypeName() const override {                                \
        return kTypeName;                                                  \
    }                                                                      \
    ::nlohmann::ordered_json ToJsonValue() const override {                \
        return ::Nimbra::detail::WriteRecord(*this, FieldTable());         \
    }                                                                      \
    void ReadJsonObject(const ::nlohmann::ordered_json& object) override { \
        ::Nimbra::detail::ReadRecord(*this, FieldTable(), object);         \
    }

// Field table whose keys are the field names.
#define NIMBRA_RECORD(R, ...) \
    NIMBRA_RECORD_TABLE(      \
        R, NIMBRA_PP_CAT(NIMBRA_PP_FIELDS_, NIMBRA_PP_NARGS(__VA_ARGS__))(R __VA_OPT__(, ) __VA_ARGS__))
