/*
 * Answers Java-style method calls and field reads from an in-process table of objects keyed by
 * class name. JavaVm fills and searches the table, AndroidJavaClass looks its class up once and
 * forwards calls to it, and ScriptedObject replies from registered handlers and fields while
 * logging the calls. Results travel as a Value, which the ValueAs specialisations turn into C++
 * types. Missing names and wrong types raise a JavaException whose text starts with the matching
 * Java error name.
 */
#include "java.h"

namespace java {
namespace {
struct VmState {
    std::mutex mutex;
    std::map<std::string, ObjectPtr> classes;
};
// A function-local static is built on first use, and that is thread-safe, so classes can be
// registered even from static initialisers.
VmState& Vm() {
    static VmState vm;
    return vm;
}
// Depends on the order of the alternatives in Value; reordering them would put wrong names in the
// error messages.
const char* KindName(const Value& v) {
    switch (v.index()) {
        case 0:
            return "null";
        case 1:
            return "boolean";
        case 2:
            return "int";
        case 3:
            return "long";
        case 4:
            return "String";
        case 5:
            return "byte[]";
        default:
            return "Object";
    }
}
// With what "getCount", a string value and want "int", the text is "ClassCastException: getCount
// returned String, expected int".
[[noreturn]] void Mismatch(const Value& v, const char* want, const std::string& what) {
    throw JavaException(std::string("ClassCastException: ") + what + " returned " + KindName(v) +
                        ", expected " + want);
}
}  // namespace

Value JavaObject::GetField(const std::string& field) {
    throw JavaException("NoSuchFieldError: " + field);
}

// Registering a name again replaces its handler; returning *this lets calls be chained.
ScriptedObject& ScriptedObject::On(std::string method, Method m) {
    methods_[std::move(method)] = std::move(m);
    return *this;
}

ScriptedObject& ScriptedObject::Field(std::string field, Value v) {
    fields_[std::move(field)] = std::move(v);
    return *this;
}

Value ScriptedObject::Invoke(const std::string& method, const Args& args) {
    auto it = methods_.find(method);
    if (it == methods_.end()) throw JavaException("NoSuchMethodError: " + method);
    // Logged after the lookup but before the handler runs, so an unknown method leaves no entry
    // while a handler that throws does.
    calls_.push_back({method, args});
    // Runs a copy, so a handler may replace its own entry through On without destroying the
    // function being executed.
    auto m = it->second;
    return m(args);
}

Value ScriptedObject::GetField(const std::string& field) {
    auto it = fields_.find(field);
    if (it == fields_.end()) throw JavaException("NoSuchFieldError: " + field);
    return it->second;
}

void JavaVm::RegisterClass(const std::string& class_name, ObjectPtr statics) {
    std::lock_guard lock(Vm().mutex);
    Vm().classes[class_name] = std::move(statics);
}

void JavaVm::UnregisterClass(const std::string& class_name) {
    std::lock_guard lock(Vm().mutex);
    Vm().classes.erase(class_name);
}

void JavaVm::Reset() {
    std::lock_guard lock(Vm().mutex);
    Vm().classes.clear();
}

ObjectPtr JavaVm::FindClass(const std::string& class_name) {
    std::lock_guard lock(Vm().mutex);
    auto it = Vm().classes.find(class_name);
    // An unknown name gives null, which the AndroidJavaClass constructor turns into an exception.
    return it == Vm().classes.end() ? nullptr : it->second;
}

// Keeps null apart from an empty string, which the plain string version below does not.
template <>
std::optional<std::string> ValueAs(const Value& v, const std::string& what) {
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    Mismatch(v, "String", what);
}
template <>
std::string ValueAs(const Value& v, const std::string& what) {
    if (auto* s = std::get_if<std::string>(&v)) return *s;
    if (std::holds_alternative<std::monostate>(v)) return {};
    Mismatch(v, "String", what);
}
// null is a mismatch here and for the integer types, as a Java primitive cannot be null.
template <>
bool ValueAs(const Value& v, const std::string& what) {
    if (auto* b = std::get_if<bool>(&v)) return *b;
    Mismatch(v, "boolean", what);
}
template <>
int32_t ValueAs(const Value& v, const std::string& what) {
    if (auto* i = std::get_if<int32_t>(&v)) return *i;
    Mismatch(v, "int", what);
}
// An int is widened to long as in Java; the int version does not accept a long, which might not
// fit.
template <>
int64_t ValueAs(const Value& v, const std::string& what) {
    if (auto* i = std::get_if<int64_t>(&v)) return *i;
    if (auto* i = std::get_if<int32_t>(&v)) return *i;
    Mismatch(v, "long", what);
}
template <>
Bytes ValueAs(const Value& v, const std::string& what) {
    if (auto* b = std::get_if<Bytes>(&v)) return *b;
    if (std::holds_alternative<std::monostate>(v)) return {};
    Mismatch(v, "byte[]", what);
}
template <>
std::optional<Bytes> ValueAs(const Value& v, const std::string& what) {
    // Tested first, because the plain Bytes version would turn null into an empty array.
    if (std::holds_alternative<std::monostate>(v)) return std::nullopt;
    return ValueAs<Bytes>(v, what);
}
template <>
AndroidJavaObject ValueAs(const Value& v, const std::string& what) {
    if (auto* o = std::get_if<ObjectPtr>(&v)) return AndroidJavaObject(*o);
    if (std::holds_alternative<std::monostate>(v)) return AndroidJavaObject();
    Mismatch(v, "Object", what);
}
template <>
Value ValueAs(const Value& v, const std::string&) {
    return v;
}

AndroidJavaClass::AndroidJavaClass(std::string class_name) : name_(std::move(class_name)) {
    // Looks up name_ because class_name has already been moved from. The result is kept, so
    // registering the name again later does not affect this object.
    statics_ = JavaVm::FindClass(name_);
    if (!statics_) throw JavaException("ClassNotFoundException: " + name_);
}

Value AndroidJavaClass::Invoke(const std::string& method, const Args& args) const {
    return statics_->Invoke(method, args);
}

Value AndroidJavaClass::GetFieldValue(const std::string& field) const {
    return statics_->GetField(field);
}

}  // namespace java
