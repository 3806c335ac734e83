#include "java/java.h"

#include <gtest/gtest.h>

using namespace java;

TEST(Java, CallsReachTheRegisteredObjectAndNullDiffersFromEmpty) {
    JavaVm::Reset();
    auto cls = std::make_shared<ScriptedObject>();
    // An empty Value plays Java's null and must arrive as nullopt, whereas an empty string stays a
    // present value.
    cls->On("Null", [](const Args&) { return Value{}; })
        .On("Empty", [](const Args&) { return Value{std::string()}; })
        .On("Echo", [](const Args& a) { return a.at(0); })
        .Field("SDK_INT", int32_t{33});
    JavaVm::RegisterClass("a.B", cls);
    AndroidJavaClass c("a.B");
    EXPECT_EQ(c.CallStatic<std::optional<std::string>>("Null"), std::nullopt);
    EXPECT_EQ(c.CallStatic<std::optional<std::string>>("Empty"), std::optional<std::string>(""));
    EXPECT_EQ(c.CallStatic<int32_t>("Echo", int32_t{4}), 4);
    EXPECT_EQ(c.CallStatic<bool>("Echo", true), true);
    EXPECT_EQ(c.GetStatic<int32_t>("SDK_INT"), 33);
    // Null, Empty and two Echo calls make four; reading the field is not counted.
    EXPECT_EQ(cls->Calls().size(), 4u);
    JavaVm::Reset();
}

TEST(Java, MissingClassMethodOrWrongKindRaises) {
    JavaVm::Reset();
    // An unknown class already raises in the constructor, before a call is made.
    EXPECT_THROW(AndroidJavaClass("no.Such"), JavaException);
    JavaVm::RegisterClass("a.B", std::make_shared<ScriptedObject>());
    AndroidJavaClass c("a.B");
    EXPECT_THROW(c.CallStatic("Nope"), JavaException);
    EXPECT_THROW(c.GetStatic<int32_t>("NOPE"), JavaException);
    auto thrower = std::make_shared<ScriptedObject>();
    thrower->On("Boom", [](const Args&) -> Value { throw JavaException("java.lang.IllegalStateException"); });
    thrower->On("Str", [](const Args&) { return Value{std::string("x")}; });
    JavaVm::RegisterClass("a.C", thrower);
    EXPECT_THROW(AndroidJavaClass("a.C").CallStatic("Boom"), JavaException);
    // A string result is not converted to a number: the kind has to match.
    EXPECT_THROW(AndroidJavaClass("a.C").CallStatic<int32_t>("Str"), JavaException);
    JavaVm::Reset();
}
