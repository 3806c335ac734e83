#include <gtest/gtest.h>

#include "net/http.h"

using namespace net;

TEST(EscapePathSegment, EncodesAllButUnreservedCharacters) {
    const std::pair<std::string, std::string> cases[] = {
        {"vivo", "vivo"},   {"promo_tencent", "promo_tencent"},
        {"m4399", "m4399"}, {"a-b.c~d", "a-b.c~d"},
        {"", ""},           {"a b", "a%20b"},
        {"../x", "..%2Fx"}, {"a/b?c#d", "a%2Fb%3Fc%23d"},
        {"%", "%25"},       {"\xE5\x8D\x8E", "%E5%8D%8E"},  // UTF-8 bytes, upper-case hex
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapePathSegment(in), out) << in;
}

TEST(EscapeUrlUnsafeBytes, EncodesOnlyWhatCannotStandInAUrl) {
    const std::pair<std::string, std::string> cases[] = {
        {"pkg.zip", "pkg.zip"},
        {"a&b.zip", "a&b.zip"},
        {"pkg.zip?v=3", "pkg.zip?v=3"},
        {"a%20b.zip", "a%20b.zip"},  // an escape stays as written
        {"a+b=c;d,e@f!$'()*:[]", "a+b=c;d,e@f!$'()*:[]"},
        {"a b", "a%20b"},
        {"a#b", "a%23b"},  // would cut the path
        {"\"<>\\^`{|}", "%22%3C%3E%5C%5E%60%7B%7C%7D"},
        {"\t\x7F", "%09%7F"},
        {"\xE5\x8C\x85.zip", "%E5%8C%85.zip"},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(EscapeUrlUnsafeBytes(in), out) << in;
}

TEST(ParseHttpDate, ReadsHttpDatesAsUtc) {
    using namespace std::chrono;
    const auto t = sys_days{year{1994} / 11 / 6} + hours{8} + minutes{49} + seconds{37};
    const std::string same[] = {
        "Sun, 06 Nov 1994 08:49:37 GMT",   // RFC 7231
        "Sunday, 06-Nov-94 08:49:37 GMT",  // RFC 850
        "Sun Nov  6 08:49:37 1994",        // asctime, no zone: UTC
        "Sun, 06 Nov 1994 09:49:37 +0100",
    };
    for (const auto& s : same) {
        auto parsed = ParseHttpDate(s);
        ASSERT_TRUE(parsed.has_value()) << s;
        EXPECT_EQ(*parsed, t) << s;
    }
    for (const char* bad : {"", "not a date", "GMT"}) EXPECT_FALSE(ParseHttpDate(bad).has_value()) << bad;
    // Past the clock's range: refused, not wrapped round to another date.
    for (const char* far : {"Fri, 31 Dec 9999 23:59:59 GMT", "Sat, 12 Apr 2262 00:00:00 GMT"})
        EXPECT_FALSE(ParseHttpDate(far).has_value()) << far;
    const auto late = ParseHttpDate("Wed, 01 Jan 2262 00:00:00 GMT");
    ASSERT_TRUE(late.has_value());
    EXPECT_EQ(*late, sys_days{year{2262} / 1 / 1});
}

TEST(ParseHttpDate, ReadsEveryDateTheClockHoldsAndRefusesTheRest) {
    using namespace std::chrono;
    struct Case {
        const char* text;
        std::optional<sys_seconds> when;
    };
    const Case cases[] = {
        {"Wed, 31 Dec 1969 23:59:59 GMT", sys_days{year{1969} / 12 / 31} + 86399s},
        {"Wed, 31 Dec 1969 23:59:58 GMT", sys_days{year{1969} / 12 / 31} + 86398s},
        {"Thu, 01 Jan 1970 00:00:00 GMT", sys_days{year{1970} / 1 / 1}},
        {"Fri, 01 Jan 1700 00:00:00 GMT", sys_days{year{1700} / 1 / 1}},
        {"Wed, 22 Sep 1677 00:00:00 GMT", sys_days{year{1677} / 9 / 22}},
        {"Fri, 11 Apr 2262 23:47:16 GMT", sys_days{year{2262} / 4 / 11} + 23h + 47min + 16s},
        {"Thu, 29 Feb 2024 12:00:00 GMT", sys_days{year{2024} / 2 / 29} + 12h},
        {"Sun, 06 Nov 0094 08:49:37 GMT", std::nullopt},  // year 94, before the clock
        // before and after what the clock holds, year 0, impossible days
        {"Mon, 01 Jan 1601 00:00:00 GMT", std::nullopt},
        {"Tue, 21 Sep 1677 00:00:00 GMT", std::nullopt},
        {"Sat, 01 Jan 0000 00:00:00 GMT", std::nullopt},
        {"Sun, 01 Jan 2263 00:00:00 GMT", std::nullopt},
        {"Fri, 11 Apr 2262 23:47:17 GMT", std::nullopt},
        {"Thu, 30 Feb 2023 00:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 24:00:00 GMT", std::nullopt},
        {"Sun, 06 Nov 1994 08:49:37 GMT GMT", std::nullopt},
    };
    for (const auto& c : cases) {
        auto got = ParseHttpDate(c.text);
        ASSERT_EQ(got.has_value(), c.when.has_value()) << c.text;
        if (got) {
            EXPECT_EQ(*got, *c.when) << c.text;
        }
    }
}

TEST(HttpHeaders, LookupIgnoresCaseAndKeepsTheFirst) {
    HttpHeaders h;
    h.Add("Date", "one");
    h.Add("X-Thing", "a");
    h.Add("DATE", "two");
    EXPECT_EQ(h.Get("date"), "one");
    EXPECT_EQ(h.Get("DaTe"), "one");
    EXPECT_EQ(h.GetAll("date"), (std::vector<std::string>{"one", "two"}));
    EXPECT_FALSE(h.Get("missing").has_value());
    EXPECT_FALSE(h.Has("Dat"));
}

TEST(UrlForLog, KeepsTheAddressAndMasksQueryValuesAndCredentials) {
    const std::pair<std::string, std::string> cases[] = {
        {"https://cfg.example.com/clientCfg/700vivo", "https://cfg.example.com/clientCfg/700vivo"},
        {"https://h/p?t=1700000000&sign=ab12", "https://h/p?t=...&sign=..."},
        {"https://h/p?flag&k=", "https://h/p?flag&k=..."},
        {"https://h/p?", "https://h/p?"},
        {"https://h/p?a=1#frag", "https://h/p?a=...#..."},
        {"https://h/p#frag", "https://h/p#..."},
        {"https://user:pass@h:8443/Res/a.zip", "https://h:8443/Res/a.zip"},
        {"https://h/mail@box/x", "https://h/mail@box/x"},  // an @ in the path is no credential
        {"https://[::1]:8443/Res", "https://[::1]:8443/Res"},
        {"https://h/\xE5\x8C\x85.zip", "https://h/\xE5\x8C\x85.zip"},
        {"", ""},
    };
    for (const auto& [in, out] : cases) EXPECT_EQ(UrlForLog(in), out) << in;
}
