#pragma once
// The engine's serialiser of objects to JSON, with the callback interface that
// lets an object prepare its stored fields before a store and rebuild itself
// after a restore.
//
// A storable type lists its stored fields, in declaration order, in a member
//
//     template <typename Fields> void SerializeFields(Fields& f) { f("keys", keys); f("values", values); }
//
// (private is fine with `friend class engine::SerializationAccess;`). Fields may
// be booleans, numbers, enumerations (stored as numbers), texts, vectors of
// storable values and other storable types. Reading matches keys exactly;
// missing keys keep the field's value; a value of the wrong kind raises
// SerializationError.
#include <concepts>
#include <cstdint>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace engine {

class ISerializationCallbackReceiver {
  public:
    virtual ~ISerializationCallbackReceiver() = default;
    // Called just before the object's fields are stored.
    virtual void OnBeforeSerialize() = 0;
    // Called just after the object's fields were restored.
    virtual void OnAfterDeserialize() = 0;
};

class SerializationError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

class SerializationAccess {
  public:
    template <typename T, typename V>
    static auto Visit(T& obj, V& v) -> decltype(obj.SerializeFields(v)) {
        return obj.SerializeFields(v);
    }
};

namespace serialization_detail {

struct ProbeVisitor {
    template <typename F>
    void operator()(const char*, F&) {}
};

template <typename T>
concept Storable = requires(T& t, ProbeVisitor& v) {
    SerializationAccess::Visit(t, v);
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
nlohmann::ordered_json Write(T& value);

struct Writer {
    nlohmann::ordered_json* out;
    template <typename F>
    void operator()(const char* name, F& field) {
        (*out)[name] = Write(field);
    }
};

template <typename T>
nlohmann::ordered_json Write(T& value) {
    if constexpr (Storable<T>) {
        if constexpr (std::is_base_of_v<ISerializationCallbackReceiver, T>)
            static_cast<ISerializationCallbackReceiver&>(value).OnBeforeSerialize();
        nlohmann::ordered_json obj = nlohmann::ordered_json::object();
        Writer w{&obj};
        SerializationAccess::Visit(value, w);
        return obj;
    } else if constexpr (IsVector<T>::value) {
        nlohmann::ordered_json arr = nlohmann::ordered_json::array();
        for (auto&& e : value) {
            if constexpr (std::is_same_v<typename T::value_type, bool>) {
                arr.push_back(static_cast<bool>(e));
            } else {
                arr.push_back(Write(e));
            }
        }
        return arr;
    } else if constexpr (std::is_enum_v<T>) {
        return static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_same_v<T, bool> || std::is_arithmetic_v<T> ||
                         std::is_same_v<T, std::string>) {
        return value;
    } else {
        static_assert(sizeof(T) == 0, "type is not storable by the engine's serialiser");
    }
}

template <typename T>
void Read(const nlohmann::ordered_json& j, T& value, const std::string& where);

struct Reader {
    const nlohmann::ordered_json* in;
    std::string where;
    template <typename F>
    void operator()(const char* name, F& field) {
        auto it = in->find(name);
        if (it != in->end()) Read(*it, field, where + "." + name);
    }
};

[[noreturn]] inline void Mismatch(const std::string& where, const char* want) {
    throw SerializationError("value of " + where + " is not " + want);
}

// Whether an integer value fits T: a number outside T's range is refused rather than wrapped.
template <typename T>
bool FitsIn(const nlohmann::ordered_json& j) {
    if (j.is_number_unsigned())
        return j.get<uint64_t>() <= static_cast<uint64_t>(std::numeric_limits<T>::max());
    if constexpr (std::is_signed_v<T>)
        return j.get<int64_t>() >= static_cast<int64_t>(std::numeric_limits<T>::min()) &&
               j.get<int64_t>() <= static_cast<int64_t>(std::numeric_limits<T>::max());
    else
        return j.get<int64_t>() >= 0;
}

template <typename T>
void Read(const nlohmann::ordered_json& j, T& value, const std::string& where) {
    if constexpr (Storable<T>) {
        if (!j.is_object()) Mismatch(where, "an object");
        Reader r{&j, where};
        SerializationAccess::Visit(value, r);
        if constexpr (std::is_base_of_v<ISerializationCallbackReceiver, T>)
            static_cast<ISerializationCallbackReceiver&>(value).OnAfterDeserialize();
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) Mismatch(where, "an array");
        T out;
        out.reserve(j.size());
        for (size_t i = 0; i < j.size(); ++i) {
            typename T::value_type e{};
            Read(j[i], e, where + "[" + std::to_string(i) + "]");
            out.push_back(std::move(e));
        }
        value = std::move(out);
    } else if constexpr (std::is_enum_v<T>) {
        using U = std::underlying_type_t<T>;
        if (!j.is_number_integer()) Mismatch(where, "an integer");
        if (!FitsIn<U>(j)) Mismatch(where, "an integer in range");
        value = static_cast<T>(j.get<U>());
    } else if constexpr (std::is_same_v<T, bool>) {
        if (!j.is_boolean()) Mismatch(where, "a boolean");
        value = j.get<bool>();
    } else if constexpr (std::is_integral_v<T>) {
        if (!j.is_number_integer()) Mismatch(where, "an integer");
        if (!FitsIn<T>(j)) Mismatch(where, "an integer in range");
        value = j.get<T>();
    } else if constexpr (std::is_floating_point_v<T>) {
        if (!j.is_number()) Mismatch(where, "a number");
        value = j.get<T>();
    } else if constexpr (std::is_same_v<T, std::string>) {
        if (!j.is_string()) Mismatch(where, "a text");
        value = j.get<std::string>();
    } else {
        static_assert(sizeof(T) == 0, "type is not storable by the engine's serialiser");
    }
}

}  // namespace serialization_detail

class JsonSerializer {
  public:
    // Stores obj (calling OnBeforeSerialize on it and every stored object inside).
    template <typename T>
    static std::string ToJson(T& obj) {
        return serialization_detail::Write(obj).dump();
    }
    // Restores obj's fields from json, then calls OnAfterDeserialize (inner
    // objects first); what that raises reaches the caller.
    template <typename T>
    static void FromJsonOverwrite(std::string_view json, T& obj) {
        auto doc = nlohmann::ordered_json::parse(json, nullptr, false);
        if (doc.is_discarded()) throw SerializationError("the text is not JSON");
        serialization_detail::Read(doc, obj, "object");
    }
};

}  // namespace engine
