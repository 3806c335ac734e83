#include "text/json_nesting.h"

#include <gtest/gtest.h>

#include <string>

TEST(JsonNesting, CountsBracketsOutsideStrings) {
    struct Case {
        std::string json;
        size_t max_depth;
        bool deeper;
    };
    const Case cases[] = {
        {"", 0, false},
        {"1", 0, false},
        {"{}", 1, false},
        {"{}", 0, true},
        {R"({"a":[1,{"b":[]}]})", 4, false},
        {R"({"a":[1,{"b":[]}]})", 3, true},
        {R"({"a":"[[[[{{{{"})", 1, false},  // inside a string
        {R"({"a":"\"[[[["})", 1, false},    // an escaped quote does not end it
        {R"({"a":"\\"}[[)", 2, false},      // an escaped backslash does
        {R"({"a":"\\"}[[[)", 2, true},
        {"]]]]]][[", 2, false},  // closing brackets alone count for nothing
        {"]]]]]][[[", 2, true},
        {std::string(100000, '[') + std::string(100000, ']'), 99999, true},
        {"[[]][[]][[]]", 2, false},
        {"{\"cut", 1, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(text::JsonNestsDeeperThan(c.json, c.max_depth), c.deeper) << c.json.substr(0, 40);
}
