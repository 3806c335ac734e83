#pragma once
// The SDK bridge's log facade: one engine-log line per call,
// "[NimbraSDK] " + the calling class's simple name + ": " + the message.
// The caller's class comes from std::source_location (see CallerTag).
#include <charconv>
#include <concepts>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <ostream>
#include <source_location>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>
#include <typeinfo>

#include "NimbraSDK/serializable.h"
#include "engine/log.h"

namespace Nimbra {
// Records inside a list or a map are written as their JSON too (found by
// argument-dependent lookup when the facade writes a container).
inline void to_json(nlohmann::ordered_json& j, const Serializable& record) {
    j = record.ToJsonValue();
}
template <typename T>
requires std::is_base_of_v<Serializable, T>
void to_json(nlohmann::ordered_json& j, const std::shared_ptr<T>& record) {
    j = record ? record->ToJsonValue() : nlohmann::ordered_json();
}
}  // namespace Nimbra

namespace Nimbra::Core {

class Log {
  public:
    template <typename M>
    static void I(const M& message, std::source_location caller = std::source_location::current()) {
        Write(engine::LogLevel::Info, caller, message);
    }
    // Debug has no level of its own: the same line as I.
    template <typename M>
    static void D(const M& message, std::source_location caller = std::source_location::current()) {
        Write(engine::LogLevel::Info, caller, message);
    }
    template <typename M>
    static void W(const M& message, std::source_location caller = std::source_location::current()) {
        Write(engine::LogLevel::Warning, caller, message);
    }
    template <typename M>
    static void E(const M& message, std::source_location caller = std::source_location::current()) {
        Write(engine::LogLevel::Error, caller, message);
    }

    // The simple class name of the function that a source location names.
    // Compiler-made names (lambdas) and template classes climb to the
    // enclosing class; a function outside any class gives "".
    static std::string CallerTag(std::string_view function_name);

    // The text of a message: primitives and texts in their ordinary form,
    // anything else as compact JSON, else (JSON failed) its ordinary form.
    template <typename M>
    static std::string ParseMessage(const M& message);

  private:
    template <typename M>
    static void Write(engine::LogLevel level, const std::source_location& caller, const M& message) {
        std::string tag = CallerTag(caller.function_name());
        std::string text = ParseMessage(message);
        engine::Debug::Write(level, "[NimbraSDK] " + tag + ": " + text);
    }
    static std::string TypeNameOf(const std::type_info& type);
    template <typename M>
    static std::string TextForm(const M& message);
};

namespace detail {
template <typename T>
concept Streamable = requires(std::ostream& os, const T& v) {
    os << v;
};
template <typename T>
concept JsonWritable = requires(nlohmann::ordered_json& j, const T& v) {
    j = v;
};
template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};
template <typename T>
struct IsSharedPtr : std::false_type {};
template <typename T>
struct IsSharedPtr<std::shared_ptr<T>> : std::true_type {};
}  // namespace detail

template <typename M>
std::string Log::TextForm(const M& message) {
    if constexpr (std::is_same_v<M, bool>) {
        return message ? "True" : "False";
    } else if constexpr (std::is_floating_point_v<M>) {
        // The shortest text that reads back as the same number (a stream's
        // default six digits would cut 1234567.0 to 1.23457e+06).
        char buf[64];
        auto [end, ec] = std::to_chars(buf, buf + sizeof buf, message);
        return ec == std::errc() ? std::string(buf, end) : std::to_string(message);
    } else if constexpr (detail::Streamable<M> && !std::is_pointer_v<M>) {
        try {
            std::ostringstream os;
            os << message;
            return os.str();
        } catch (const std::exception&) {
            return TypeNameOf(typeid(M));
        }
    } else {
        return TypeNameOf(typeid(M));
    }
}

template <typename M>
std::string Log::ParseMessage(const M& message) {
    if constexpr (std::is_same_v<M, std::string> || std::is_same_v<M, std::string_view>) {
        return std::string(message);
    } else if constexpr (std::is_convertible_v<const M&, const char*>) {
        const char* p = message;
        return p ? std::string(p) : std::string();
    } else if constexpr (std::is_same_v<M, std::nullptr_t>) {
        return "";
    } else if constexpr (std::is_arithmetic_v<M>) {
        return TextForm(message);
    } else if constexpr (std::is_enum_v<M>) {
        return std::to_string(static_cast<std::underlying_type_t<M>>(message));
    } else if constexpr (detail::IsOptional<M>::value) {
        return message ? ParseMessage(*message) : std::string();
    } else if constexpr (detail::IsSharedPtr<M>::value) {
        return message ? ParseMessage(*message) : std::string("null");
    } else if constexpr (std::is_base_of_v<Serializable, M>) {
        try {
            return message.ToJsonValue().dump();
        } catch (const std::exception&) {
            return TypeNameOf(typeid(message));
        }
    } else if constexpr (detail::JsonWritable<M>) {
        try {
            nlohmann::ordered_json j = message;
            return j.dump();
        } catch (const std::exception&) {
            return TextForm(message);
        }
    } else {
        return TextForm(message);
    }
}

}  // namespace Nimbra::Core
