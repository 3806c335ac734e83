/*
 * Checks how the Log facade builds an entry: a fixed prefix, a tag naming the class of the calling
 * method, and the message as text. CallerTag() cuts the tag out of a GCC-style function signature;
 * it is tried on literal signatures and then through real calls from the helper classes below.
 * ParseMessage() turns values into text, using JSON for records and containers with other forms to
 * fall back on. LogCapture collects the entries, so it is created before the calls it should see.
 */
#include "NimbraSDK/core/log.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "NimbraSDK/records.h"
#include "engine/log.h"

using Nimbra::Core::Log;

// Callers of the facade shaped like the bridge's own classes.
namespace Nimbra::Core {
// Each member calls the facade from a different kind of function, which changes the signature the
// tag is cut from. FromRealCallSites expects the tag AnalyticsManager_ for all of them except
// Nested, which is a plain class of its own.
class AnalyticsManager_ {
  public:
    static void Warn() { Log::W("abc"); }
    void FromClosure() const {
        // With two closures the signature ends in two lambda parts, and both must be skipped to
        // reach the class of the enclosing method.
        auto outer = [] {
            auto inner = [] { Log::I("deep"); };
            inner();
        };
        outer();
    }
    explicit operator int() const {
        Log::I("conversion");
        return 0;
    }
    struct Nested {
        void Call() { Log::I("nested"); }
    };
    // A class template never gives the tag itself; the search moves outward, here to
    // AnalyticsManager_.
    template <typename T>
    struct TemplateNested {
        void Call() { Log::I("template nested"); }
    };
};
void FreeFunction() {
    Log::I("free");
}
// Nothing but namespaces encloses this template, so its calls, from a method or from a closure,
// get an empty tag.
template <typename T>
struct Generic {
    void Call() { Log::I("generic"); }
    static void FromClosure() {
        [] { Log::I("generic closure"); }();
    }
};
}  // namespace Nimbra::Core

namespace {
// Has a stream operator but no JSON conversion, so ParseMessage() has to print it through
// operator<<.
struct Plain {
    int a = 1;
};
std::ostream& operator<<(std::ostream& os, const Plain& p) {
    return os << "Plain(" << p.a << ")";
}
}  // namespace

TEST(LogTag, ClassOfTheCallingMethod) {
    // The tag is the nearest non-template class around the function, and is empty when there is
    // none. A signature does not tell a namespace from a class, so namespaces must be recognised
    // by name: net::detail gives no tag, while detail under the unfamiliar Unknown is taken for a
    // class.
    struct Case {
        const char* function_name;
        const char* tag;
    } cases[] = {
        {"static void Nimbra::Core::AnalyticsManager::Setup()", "AnalyticsManager"},
        {"void Nimbra::Core::CrashReportManager::Configure(crashreport::Options&)", "CrashReportManager"},
        {"Nimbra::Core::AnalyticsManager::Setup()::<lambda()>", "AnalyticsManager"},
        {"Nimbra::Core::AnalyticsManager::Setup()::<lambda()>::<lambda(int)>", "AnalyticsManager"},
        {"std::map<int, int> Nimbra::Core::AnalyticsManager::Ret(int, std::string)", "AnalyticsManager"},
        {"void Nimbra::Core::AnalyticsManager::TInner<U>::F() [with U = int]", "AnalyticsManager"},
        {"void Nimbra::Core::Gen<T>::F() [with T = int]", ""},
        {"Nimbra::Core::Gen<int>::S()::<lambda()>", ""},
        {"void Nimbra::Core::AnalyticsManager::Gen()::Local::F()", "Local"},
        {"void Nimbra::Core::Free()", ""},
        {"Nimbra::Core::Free()::<lambda()>", ""},
        {"void Nimbra::Core::{anonymous}::Anon()", ""},
        {"void TFree(T) [with T = int]", ""},
        {"int main()", ""},
        {"void Nimbra::Foo::Co(Nimbra::Foo::Co()::_ZN6Nimbra3Foo2CoEv.Frame*)", "Foo"},
        {"void ready::Start()", "ready"},
        {"void My__Class::F()", ""},
        // Operator names carry blanks and brackets of their own.
        {"Nimbra::Core::AnalyticsManager::operator std::string() const", "AnalyticsManager"},
        {"Nimbra::Core::AnalyticsManager::operator int() const", "AnalyticsManager"},
        {"static void* Nimbra::Core::AnalyticsManager::operator new [](std::size_t)", "AnalyticsManager"},
        {"bool Nimbra::Core::AnalyticsManager::operator<(const Nimbra::Core::AnalyticsManager&) const",
         "AnalyticsManager"},
        {"Nimbra::Core::AnalyticsManager& Nimbra::Core::AnalyticsManager::operator<<(int)",
         "AnalyticsManager"},
        {"Nimbra::Core::AnalyticsManager::operator()(int)::<lambda()>", "AnalyticsManager"},
        {"std::ostream& Nimbra::Core::operator<<(std::ostream&, const Nimbra::Core::AnalyticsManager&)", ""},
        {"void Nimbra::Core::Operators::F()", "Operators"},
        // Namespaces of the program's other parts, and their "detail" namespaces.
        {"void Nimbra::detail::Helper(int)", ""},
        {"void Nimbra::Core::detail::Helper()", ""},
        {"void net::detail::Pump()", ""},
        {"void engine::serialization_detail::Write()", ""},
        {"void launcher::svc::Start()", ""},
        {"void AT::SerializableDictionary::Helper()", ""},
        {"void Nimbra::detail::Holder::F()", "Holder"},
        {"void Unknown::detail::F()", "detail"},
        {"", ""},
    };
    // Two rows are easy to break: the one whose parameter list repeats the qualified function name
    // must still give Foo, and My__Class, with its double underscore, gives no tag.
    for (auto& c : cases) EXPECT_EQ(Log::CallerTag(c.function_name), c.tag) << c.function_name;
}

TEST(LogTag, FromRealCallSites) {
    engine::LogCapture log;
    Nimbra::Core::AnalyticsManager_::Warn();
    Nimbra::Core::AnalyticsManager_().FromClosure();
    Nimbra::Core::AnalyticsManager_::Nested().Call();
    Nimbra::Core::AnalyticsManager_::TemplateNested<int>().Call();
    Nimbra::Core::FreeFunction();
    Nimbra::Core::Generic<int>().Call();
    Nimbra::Core::Generic<int>::FromClosure();
    (void)static_cast<int>(Nimbra::Core::AnalyticsManager_());
    auto e = log.Entries();
    // Entries come in call order, one per call. The assertion stops the test before a missing
    // entry could be indexed.
    ASSERT_EQ(e.size(), 8u);
    EXPECT_EQ(e[0].level, engine::LogLevel::Warning);
    EXPECT_EQ(e[0].text, "[NimbraSDK] AnalyticsManager_: abc");
    EXPECT_EQ(e[1].text, "[NimbraSDK] AnalyticsManager_: deep");
    EXPECT_EQ(e[2].text, "[NimbraSDK] Nested: nested");
    EXPECT_EQ(e[3].text, "[NimbraSDK] AnalyticsManager_: template nested");
    EXPECT_EQ(e[4].text, "[NimbraSDK] : free");
    EXPECT_EQ(e[5].text, "[NimbraSDK] : generic");
    EXPECT_EQ(e[6].text, "[NimbraSDK] : generic closure");
    EXPECT_EQ(e[7].text, "[NimbraSDK] AnalyticsManager_: conversion");
}

TEST(LogLevels, OneLinePerCallAtItsLevel) {
    engine::LogCapture log;
    Log::I("m");
    Log::D("m");
    Log::W("m");
    Log::E("m");
    auto e = log.Entries();
    ASSERT_EQ(e.size(), 4u);
    EXPECT_EQ(e[0].level, engine::LogLevel::Info);
    // Log::D has no level of its own in the engine's log and arrives as Info.
    EXPECT_EQ(e[1].level, engine::LogLevel::Info);
    EXPECT_EQ(e[2].level, engine::LogLevel::Warning);
    EXPECT_EQ(e[3].level, engine::LogLevel::Error);
    // Together these three comparisons make all four texts equal, so the level is the only thing
    // that differs between the calls.
    EXPECT_EQ(e[0].text, e[1].text);
    EXPECT_EQ(e[2].text, e[3].text);
    EXPECT_EQ(e[0].text, e[2].text);
}

TEST(LogMessage, TextsPrimitivesRecordsAndFallbacks) {
    EXPECT_EQ(Log::ParseMessage(std::string("abc")), "abc");
    EXPECT_EQ(Log::ParseMessage("abc"), "abc");
    // This byte is not valid UTF-8 and would make the JSON writer fail, so plain texts must not go
    // through it.
    EXPECT_EQ(Log::ParseMessage(std::string("\xff")), "\xff") << "texts pass unchanged";
    EXPECT_EQ(Log::ParseMessage(42), "42");
    EXPECT_EQ(Log::ParseMessage(-1.5), "-1.5");
    EXPECT_EQ(Log::ParseMessage(1234567.0), "1234567") << "no digits cut";
    EXPECT_EQ(Log::ParseMessage(0.1), "0.1");
    // A float has to be printed at its own precision; widened to double first, it would read
    // 0.10000000149011612.
    EXPECT_EQ(Log::ParseMessage(0.1f), "0.1");
    EXPECT_EQ(Log::ParseMessage('x'), "x");
    EXPECT_EQ(Log::ParseMessage(true), "True");
    // Absent texts become an empty message, not the word null, whether they are an empty optional
    // or a null pointer.
    EXPECT_EQ(Log::ParseMessage(std::optional<std::string>()), "");
    EXPECT_EQ(Log::ParseMessage(static_cast<const char*>(nullptr)), "");

    Nimbra::PurchaseOptions p;
    p.orderToken = "t";
    EXPECT_EQ(Log::ParseMessage(p), R"({"orderToken":"t"})");
    // A shared pointer is followed, so it prints like the record it points to.
    EXPECT_EQ(Log::ParseMessage(std::make_shared<Nimbra::PurchaseOptions>(p)), R"({"orderToken":"t"})");
    std::map<std::string, int> m{{"a", 1}};
    EXPECT_EQ(Log::ParseMessage(m), R"({"a":1})");
    EXPECT_EQ(Log::ParseMessage(nlohmann::json{{"k", nullptr}}), R"({"k":null})");
    // Records inside containers are written as JSON as well.
    EXPECT_EQ(Log::ParseMessage(std::map<std::string, Nimbra::PurchaseOptions>{{"a", p}}),
              R"({"a":{"orderToken":"t"}})");
    auto info = std::make_shared<Nimbra::LoginInfo>();
    info->nimbraId = "n";
    EXPECT_EQ(Log::ParseMessage(std::vector<std::shared_ptr<Nimbra::LoginInfo>>{info, nullptr}),
              R"([{"nimbraId":"n","identityToken":null},null])");

    // JSON writing fails (not UTF-8): the ordinary text form, no error.
    p.orderToken = std::string("\xff");
    EXPECT_EQ(Log::ParseMessage(p), "Nimbra::PurchaseOptions");
    // Only the start is compared, which leaves the rest of the library's long type name open.
    EXPECT_EQ(Log::ParseMessage(nlohmann::json(std::string("\xff"))).rfind("nlohmann::", 0), 0u)
        << "not written: its type name";
    EXPECT_EQ(Log::ParseMessage(Plain{}), "Plain(1)");

    engine::LogCapture log;
    // GoogleTest makes a class named after the suite and the test, ending in _Test, and runs this
    // body as its method. That class is therefore the tag.
    Log::E(p);
    EXPECT_EQ(log.Lines(engine::LogLevel::Error).at(0),
              "[NimbraSDK] LogMessage_TextsPrimitivesRecordsAndFallbacks_Test: Nimbra::PurchaseOptions");
}
