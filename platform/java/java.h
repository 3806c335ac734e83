#pragma once
// The bridge to Java: classes by name, static and instance calls by method name,
// static fields. On the desktop, C++ objects are registered under Java class
// names (see JavaVm::RegisterClass) and answer the calls.
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace java {

class JavaObject;
using ObjectPtr = std::shared_ptr<JavaObject>;
using Bytes = std::vector<uint8_t>;

// One argument or result. Null (std::monostate) is distinct from "".
using Value = std::variant<std::monostate, bool, int32_t, int64_t, std::string, Bytes, ObjectPtr>;
using Args = std::vector<Value>;

// A Java-side failure: a missing class, method or field, or an exception thrown in Java.
class JavaException : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// The desktop implementation of a Java object (or of a class's static side).
class JavaObject {
  public:
    virtual ~JavaObject() = default;
    // Calls a method by name; throws JavaException when there is no such method.
    virtual Value Invoke(const std::string& method, const Args& args) = 0;
    virtual Value GetField(const std::string& field);
};

// A JavaObject made of named lambdas, handy for the simulated Android side and tests.
class ScriptedObject : public JavaObject {
  public:
    using Method = std::function<Value(const Args&)>;
    ScriptedObject& On(std::string method, Method m);
    ScriptedObject& Field(std::string field, Value v);
    Value Invoke(const std::string& method, const Args& args) override;
    Value GetField(const std::string& field) override;
    // Calls seen so far, "method" and the arguments.
    struct Call {
        std::string method;
        Args args;
    };
    const std::vector<Call>& Calls() const { return calls_; }
    void ClearCalls() { calls_.clear(); }

  private:
    std::map<std::string, Method> methods_;
    std::map<std::string, Value> fields_;
    std::vector<Call> calls_;
};

// The process's Java side.
class JavaVm {
  public:
    static void RegisterClass(const std::string& class_name, ObjectPtr statics);
    static void UnregisterClass(const std::string& class_name);
    static void Reset();
    // nullptr when no class of that name exists.
    static ObjectPtr FindClass(const std::string& class_name);
};

// Converts a result to the kind the caller asked for; a mismatch is a JavaException.
template <typename R>
R ValueAs(const Value& v, const std::string& what);

// A Java class by name; constructing it raises when the class does not exist.
class AndroidJavaClass {
  public:
    explicit AndroidJavaClass(std::string class_name);
    const std::string& Name() const { return name_; }

    template <typename R = void, typename... A>
    R CallStatic(const std::string& method, A&&... args) const {
        Value v = Invoke(method, Args{ToValue(std::forward<A>(args))...});
        if constexpr (!std::is_void_v<R>) return ValueAs<R>(v, name_ + "." + method);
    }
    template <typename R>
    R GetStatic(const std::string& field) const {
        return ValueAs<R>(GetFieldValue(field), name_ + "." + field);
    }

    static Value ToValue(const char* s) { return s ? Value(std::string(s)) : Value(); }
    static Value ToValue(const std::string& s) { return s; }
    static Value ToValue(std::string&& s) { return std::move(s); }
    static Value ToValue(const std::optional<std::string>& s) { return s ? Value(*s) : Value(); }
    static Value ToValue(bool b) { return b; }
    static Value ToValue(int32_t i) { return i; }
    static Value ToValue(int64_t i) { return i; }
    static Value ToValue(const ObjectPtr& o) { return o; }
    static Value ToValue(const Bytes& b) { return b; }

  private:
    Value Invoke(const std::string& method, const Args& args) const;
    Value GetFieldValue(const std::string& field) const;
    std::string name_;
    ObjectPtr statics_;
};

// An instance returned by a Java call.
class AndroidJavaObject {
  public:
    AndroidJavaObject() = default;
    explicit AndroidJavaObject(ObjectPtr obj) : obj_(std::move(obj)) {}
    bool IsNull() const { return !obj_; }
    const ObjectPtr& Raw() const { return obj_; }

    template <typename R = void, typename... A>
    R Call(const std::string& method, A&&... args) const {
        if (!obj_) throw JavaException("NullPointerException: call of " + method + " on a null object");
        Value v = obj_->Invoke(method, Args{AndroidJavaClass::ToValue(std::forward<A>(args))...});
        if constexpr (!std::is_void_v<R>) return ValueAs<R>(v, method);
    }

  private:
    ObjectPtr obj_;
};

// Result kinds a call can ask for.
template <>
std::optional<std::string> ValueAs(const Value& v, const std::string& what);
template <>
std::string ValueAs(const Value& v, const std::string& what);  // null reads as ""
template <>
bool ValueAs(const Value& v, const std::string& what);
template <>
int32_t ValueAs(const Value& v, const std::string& what);
template <>
int64_t ValueAs(const Value& v, const std::string& what);
template <>
Bytes ValueAs(const Value& v, const std::string& what);
template <>
std::optional<Bytes> ValueAs(const Value& v, const std::string& what);
template <>
AndroidJavaObject ValueAs(const Value& v, const std::string& what);
template <>
Value ValueAs(const Value& v, const std::string& what);

}  // namespace java
