/*
 * Checks the SDK's records as JSON in both directions, and the results built from them. ToJson()
 * writes a record, Serializable::FromJson() reads one, and ResultFactory wraps what was read as a
 * success or a failure. A success answer that cannot be read gives a null result and one error
 * entry, while an unreadable failure answer throws. Many tests then check that this entry masks
 * the identityToken value in both its source and cause parts when the answer is nested, encoded
 * again, cut short or malformed.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <utility>

#include "NimbraSDK/core/analytics_manager.h"
#include "NimbraSDK/core/crash_report_manager.h"
#include "NimbraSDK/result.h"
#include "engine/log.h"

using namespace Nimbra;

TEST(RecordsToJson, WritesEveryFieldInDeclarationOrder) {
    // A record without fields is an empty object. In the others unset fields are still written,
    // texts as null and numbers as 0, so the set of keys does not depend on the values.
    EXPECT_EQ(UpdateGameOptions().ToJson(), "{}");
    EXPECT_EQ(
        RoleInfo().ToJson(),
        R"({"roleId":null,"roleLevel":0,"roleCreateTime":0,"roleName":null,"serverId":null,"serverName":null})");
    EXPECT_EQ(SetupOptions().ToJson(), R"({"gameId":null,"publishableKey":null,"endpoint":null,"extra":{}})");

    RoleInfo r;
    r.roleId = "r1";
    r.roleLevel = -3;
    r.roleCreateTime = 1700000000123;
    // An empty text is a value and not an absence: serverName is written as an empty string while
    // the untouched roleName stays null.
    r.serverName = "";
    EXPECT_EQ(
        r.ToJson(),
        R"({"roleId":"r1","roleLevel":-3,"roleCreateTime":1700000000123,"roleName":null,"serverId":null,"serverName":""})");

    SetupOptions s;
    s.gameId = "g";
    // Keys go in as z, a, m and must come out that way, which needs a map that keeps insertion
    // order; a sorted one would write a, m, z.
    s.extra["z"] = 1;
    s.extra["a"] = nullptr;
    s.extra["m"] = {{"nested", true}};
    EXPECT_EQ(
        s.ToJson(),
        R"({"gameId":"g","publishableKey":null,"endpoint":null,"extra":{"z":1,"a":null,"m":{"nested":true}}})");
}

namespace {

// The field table of R in declaration order (members of one access level are
// laid out in that order), with one key per field.
template <typename R>
void ExpectTableInDeclarationOrder() {
    R r;
    std::vector<const char*> addresses;
    std::set<std::string> keys;
    // The fold visits the fields in table order and notes each member's address and key. The set
    // drops repeats, so fewer keys than addresses means that two fields share a key.
    std::apply(
        [&](const auto&... f) {
            ((addresses.push_back(reinterpret_cast<const char*>(&(r.*(f.member)))), keys.insert(f.key)), ...);
        },
        R::FieldTable());
    EXPECT_EQ(keys.size(), addresses.size()) << R::kTypeName << ": a key twice";
    // Comparing neighbours is enough, since rising addresses from pair to pair mean the whole
    // table is in order. Starting at 1 lets tables with no field or one field pass.
    for (size_t i = 1; i < addresses.size(); ++i)
        EXPECT_LT(addresses[i - 1], addresses[i]) << R::kTypeName << ": field " << i << " out of order";
}

template <typename... R>
void ExpectTablesInDeclarationOrder() {
    (ExpectTableInDeclarationOrder<R>(), ...);
}

}  // namespace

TEST(RecordsToJson, EveryRecordWritesItsKeysInOrder) {
    struct Case {
        // The text is produced while the table is being built, which lets records of unrelated
        // types share one array.
        std::string written;
        const char* expected;
    } cases[] = {
        {SetupOptions().ToJson(), R"({"gameId":null,"publishableKey":null,"endpoint":null,"extra":{}})"},
        {PurchaseOptions().ToJson(), R"({"orderToken":null})"},
        {PreloadAdOptions().ToJson(), R"({"placementId":null})"},
        {ShowAdOptions().ToJson(), R"({"placementId":null})"},
        {SystemShareOptions().ToJson(), R"({"text":null,"imageUrl":null,"linkUrl":null})"},
        {TapTapShareOptions().ToJson(), R"({"title":null,"contents":null,"imageUriList":null})"},
        {RoleInfo().ToJson(),
         R"({"roleId":null,"roleLevel":0,"roleCreateTime":0,"roleName":null,"serverId":null,"serverName":null})"},
        {UpdateGameOptions().ToJson(), "{}"},
        {SetupResult().ToJson(), R"({"thinking_data_super_properties":null})"},
        {LoginResult().ToJson(), R"({"loginInfo":null})"},
        {LoginInfo().ToJson(), R"({"nimbraId":null,"identityToken":null})"},
        {LogoutResult().ToJson(), R"({"nimbraId":null})"},
        {PurchaseResult().ToJson(), R"({"orderId":null})"},
        {PreloadAdResult().ToJson(), R"({"placementId":null})"},
        {ShowAdResult().ToJson(), R"({"status":0,"token":null})"},
        {KickOutResult().ToJson(), R"({"shouldExit":false})"},
        {DownloadUrlResult().ToJson(), R"({"downloadUrl":null})"},
        {ShareResult().ToJson(), "{}"},
        {UpdateGameResult().ToJson(), "{}"},
        {QuitResult().ToJson(), "{}"},
        {_Error().ToJson(), R"({"error":null,"message":null,"detailMessage":null})"},
        {Core::CrashReportManager::Parameters().ToJson(),
         R"({"sentry_android_dsn":null,"sentry_unity_enabled":true,"sentry_unity_debug_enabled":false,)"
         R"("sentry_unity_send_default_pii_enabled":true})"},
        {Core::AnalyticsManager::Parameters().ToJson(),
         R"({"thinking_data_app_id":null,"thinking_data_receiver_url":null})"},
    };
    for (auto& c : cases) EXPECT_EQ(c.written, c.expected);

    // The texts above pin the order of the keys but cannot show whether it matches the order of
    // the members; the address check does. A new record belongs in both lists.
    ExpectTablesInDeclarationOrder<
        SetupOptions, PurchaseOptions, PreloadAdOptions, ShowAdOptions, SystemShareOptions,
        TapTapShareOptions, RoleInfo, UpdateGameOptions, SetupResult, LoginResult, LoginInfo, LogoutResult,
        PurchaseResult, PreloadAdResult, ShowAdResult, KickOutResult, DownloadUrlResult, ShareResult,
        UpdateGameResult, QuitResult, _Error, Core::CrashReportManager::Parameters,
        Core::AnalyticsManager::Parameters>();
}

TEST(RecordsToJson, WritesTheActualTypeThroughABase) {
    SystemShareOptions sys;
    sys.text = "hi";
    // Seen through the base reference, the type name and the fields must still be those of
    // SystemShareOptions, so both calls have to dispatch on the actual type.
    const ShareOptions& base = sys;
    EXPECT_EQ(base.TypeName(), "SystemShareOptions");
    EXPECT_EQ(base.ToJson(), R"({"text":"hi","imageUrl":null,"linkUrl":null})");

    TapTapShareOptions tap;
    tap.imageUriList = std::vector<std::string>{"a", "b"};
    const Serializable& s = tap;
    EXPECT_EQ(s.ToJson(), R"({"title":null,"contents":null,"imageUriList":["a","b"]})");
}

TEST(RecordsToJson, EnumsAsNumbersAndKeyOverride) {
    ShowAdResult r;
    // Enums are written as their number, and CLOSED is 2.
    r.status = ShowAdStatus::CLOSED;
    EXPECT_EQ(r.ToJson(), R"({"status":2,"token":null})");
    // The member is called analyticsSuperProperties, but its key in the field table is a different
    // text, and that key is what gets written.
    SetupResult sr;
    EXPECT_EQ(sr.ToJson(), R"({"thinking_data_super_properties":null})");
    LoginResult lr;
    EXPECT_EQ(lr.ToJson(), R"({"loginInfo":null})");
    // loginInfo is a shared pointer: unset it is written as null, and set it becomes a nested
    // object with all of its own keys.
    lr.loginInfo = std::make_shared<LoginInfo>();
    lr.loginInfo->nimbraId = "n";
    EXPECT_EQ(lr.ToJson(), R"({"loginInfo":{"nimbraId":"n","identityToken":null}})");
}

TEST(RecordsToJson, WriterFailureIsASerializationException) {
    PurchaseOptions p;
    p.orderToken = std::string("\xff\xfe", 2);  // not UTF-8
    try {
        p.ToJson();
        FAIL() << "no exception";
    } catch (const SerializationException& e) {
        // On writing, the source is the record's type name and the destination is json. On reading
        // it is the other way round: the source is the input text and the destination the type
        // name.
        EXPECT_EQ(e.Source(), "PurchaseOptions");
        EXPECT_EQ(e.Destination(), "json");
        // Only the beginning is compared; whatever follows the destination line is left open.
        EXPECT_EQ(e.ToString().rfind("SerializationException: " + e.Message() +
                                         "\nSource: PurchaseOptions\nDestination Type: json\n",
                                     0),
                  0u);
    }
}

TEST(RecordsFromJson, NullAndEmptyGiveNoRecord) {
    // JSON null, an empty text and blanks are all valid ways to say that there is no record, so
    // callers must expect a null pointer without an exception. An optional that holds no text at
    // all is an error instead.
    EXPECT_EQ(Serializable::FromJson<LoginInfo>("null"), nullptr);
    EXPECT_EQ(Serializable::FromJson<LoginInfo>(""), nullptr);
    EXPECT_EQ(Serializable::FromJson<LoginInfo>("  "), nullptr);
    EXPECT_THROW(Serializable::FromJson<LoginInfo>(std::optional<std::string>()), SerializationException);
}

TEST(RecordsFromJson, MatchesKeysExactlyThenIgnoringCase) {
    // No key equals downloadUrl exactly, so the one that differs in case is taken, and the unknown
    // key extra is ignored.
    auto d = Serializable::FromJson<DownloadUrlResult>(R"({"DOWNLOADURL":"u1","extra":5})");
    ASSERT_TRUE(d);
    EXPECT_EQ(d->downloadUrl, "u1");

    // Keys are taken in the text's order: the later one wins either way.
    auto e = Serializable::FromJson<DownloadUrlResult>(R"({"downloadUrl":"exact","DownloadUrl":"later"})");
    EXPECT_EQ(e->downloadUrl, "later");

    auto s = Serializable::FromJson<SetupResult>(R"({"thinking_data_super_properties":{"b":1,"a":"x"}})");
    ASSERT_TRUE(s);
    EXPECT_EQ(s->analyticsSuperProperties.dump(), R"({"b":1,"a":"x"})");
    // Once a field has a key of its own, the member's name no longer counts: this value is dropped
    // as unknown and the field stays null.
    auto only_field_name = Serializable::FromJson<SetupResult>(R"({"analyticsSuperProperties":{"a":1}})");
    EXPECT_TRUE(only_field_name->analyticsSuperProperties.is_null());
}

TEST(RecordsFromJson, EnumsByNumberOrName) {
    for (const char* text :
         {R"({"status":2})", R"({"status":"CLOSED"})", R"({"status":"closed"})", R"({"status":"2"})"}) {
        // The number, the name in either case and the number as text all read as CLOSED, and
        // writing the record back gives the number.
        auto r = Serializable::FromJson<ShowAdResult>(text);
        ASSERT_TRUE(r) << text;
        EXPECT_EQ(r->status, ShowAdStatus::CLOSED) << text;
        EXPECT_EQ(r->ToJson(), R"({"status":2,"token":null})");
    }
    // A name that matches no enumerator is refused and does not fall back to a default status.
    EXPECT_THROW(Serializable::FromJson<ShowAdResult>(R"({"status":"GONE"})"), SerializationException);
}

TEST(RecordsFromJson, ConversionsAndTheirFailures) {
    // Conversions are allowed while nothing is lost: 7, 7.0 and the text 7 all fit roleLevel. 7.5
    // has a fraction, 3000000000 is above the 32-bit signed maximum of 2147483647, and null has no
    // number to give. For a text field the number 12 will do, but an object will not.
    struct Case {
        const char* json;
        bool ok;
    } cases[] = {
        {R"({"roleLevel":7,"roleCreateTime":12345678901234})", true},
        {R"({"roleLevel":"7"})", true},
        {R"({"roleLevel":7.0})", true},
        {R"({"roleLevel":7.5})", false},
        {R"({"roleLevel":3000000000})", false},
        {R"({"roleLevel":null})", false},
        {R"({"roleId":{"x":1}})", false},
        {R"({"roleId":12})", true},
        {R"([1,2])", false},
        {R"({)", false},
    };
    for (auto& c : cases) {
        if (c.ok) {
            EXPECT_NO_THROW(Serializable::FromJson<RoleInfo>(c.json)) << c.json;
        } else {
            try {
                Serializable::FromJson<RoleInfo>(c.json);
                ADD_FAILURE() << "read: " << c.json;
            } catch (const SerializationException& e) {
                // Source() is the input text unchanged, unlike the source part of a log entry,
                // where token values are masked.
                EXPECT_EQ(e.Source(), c.json);
                EXPECT_EQ(e.Destination(), "RoleInfo");
                EXPECT_NE(
                    e.ToString().find("\nSource: " + std::string(c.json) + "\nDestination Type: RoleInfo\n"),
                    std::string::npos);
            }
        }
    }
    // The table shows only whether reading throws; these lines check the converted values, such as
    // the number 12 becoming a text.
    auto r = Serializable::FromJson<RoleInfo>(R"({"roleId":12,"roleLevel":"7"})");
    EXPECT_EQ(r->roleId, "12");
    EXPECT_EQ(r->roleLevel, 7);
    auto k = Serializable::FromJson<KickOutResult>(R"({"shouldExit":"true"})");
    EXPECT_TRUE(k->shouldExit);
}

TEST(RecordsFromJson, NestedRecordsAndMapsKeepTheirKinds) {
    // NimbraId differs in case from the field's key, so this also shows that nested records are
    // matched by the same lenient rule.
    auto l = Serializable::FromJson<LoginResult>(R"({"loginInfo":{"NimbraId":"acc","identityToken":null}})");
    ASSERT_TRUE(l && l->loginInfo);
    EXPECT_EQ(l->loginInfo->nimbraId, "acc");
    EXPECT_FALSE(l->loginInfo->identityToken);
    auto s = Serializable::FromJson<SetupOptions>(
        R"({"extra":{"i":1,"f":1.5,"b":false,"n":null,"o":{},"a":[1]}})");
    // Values in a free-form map keep their JSON kind, so 1 stays an integer beside the floating
    // 1.5 and null stays present as null.
    EXPECT_TRUE(s->extra["i"].is_number_integer());
    EXPECT_TRUE(s->extra["f"].is_number_float());
    EXPECT_TRUE(s->extra["b"].is_boolean());
    EXPECT_TRUE(s->extra["n"].is_null());
    EXPECT_TRUE(s->extra["a"].is_array());
    EXPECT_TRUE(Serializable::FromJson<SetupOptions>("{}")->extra.is_object()) << "default kept";
}

// A map field nested `levels` deep in all (the record's own object included).
std::string NestedSetupAnswer(size_t levels, bool strings_with_brackets = false) {
    std::string open = R"({"thinking_data_super_properties":)", close = "}";
    // The record's own object and the innermost empty one already make two levels, so the loop
    // starts at 2: for 512 levels it adds 510 objects.
    for (size_t i = 2; i < levels; ++i) {
        // The longer key holds two opening brackets and an escaped quote. Counting brackets
        // without regard to strings, or ending the string at the escaped quote, would give a wrong
        // depth.
        open += strings_with_brackets ? R"({"[{\"":)" : R"({"a":)";
        close += "}";
    }
    return open + "{}" + close;
}

TEST(RecordsFromJson, DeepNestingDoesNotRead) {
    // 512 levels is the deepest answer that is accepted, and the loop below starts with 513, the
    // first that is refused.
    auto ok = Serializable::FromJson<SetupResult>(NestedSetupAnswer(512));
    ASSERT_TRUE(ok);
    EXPECT_TRUE(ok->analyticsSuperProperties.is_object());
    // Brackets inside strings do not count.
    EXPECT_TRUE(Serializable::FromJson<SetupResult>(NestedSetupAnswer(512, true)));
    // The larger depth makes sure the refusal comes before any recursion could use up the stack.
    for (size_t levels : {513, 100000}) {
        SCOPED_TRACE(levels);
        const std::string answer = NestedSetupAnswer(levels);
        EXPECT_THROW(Serializable::FromJson<SetupResult>(answer), SerializationException);
        engine::LogCapture log;
        EXPECT_EQ(ResultFactory::CreateSuccessFromJson<SetupResult>(answer), nullptr);
        EXPECT_EQ(log.Lines(engine::LogLevel::Error).size(), 1u);
        // A failure answer throws where a success answer logs. The text has opening brackets only,
        // so it is unreadable at either depth.
        EXPECT_THROW(ResultFactory::CreateFailFromJson<SetupResult>(std::string(levels, '[')),
                     SerializationException);
    }
}

TEST(ResultTest, SuccessFromJson) {
    // Null is a good answer here: the result exists and is a success but holds no data. That
    // differs from the null result pointer returned for an unreadable answer.
    auto r = ResultFactory::CreateSuccessFromJson<QuitResult>("null");
    ASSERT_TRUE(r);
    EXPECT_TRUE(r->IsSuccess());
    EXPECT_EQ(r->Data(), nullptr);
    EXPECT_EQ(r->Error(), nullptr);

    auto d = ResultFactory::CreateSuccessFromJson<DownloadUrlResult>(R"({"downloadUrl":"u"})");
    EXPECT_EQ(d->Data()->downloadUrl, "u");
}

TEST(ResultTest, SuccessThatDoesNotReadLogsAndGivesNoResult) {
    engine::LogCapture log;
    auto r = ResultFactory::CreateSuccessFromJson<LoginResult>("{");
    EXPECT_EQ(r, nullptr);
    auto errors = log.Lines(engine::LogLevel::Error);
    ASSERT_EQ(errors.size(), 1u);
    // The expected text stops after the cause marker, because the reader's own message follows and
    // its wording is not pinned.
    EXPECT_EQ(
        errors[0].rfind(
            "NimbraSDKResult.CreateSuccessFromJson failed: \n\t<SRC> {\n\t<TARGET> $LoginResult\n\t<CAUSE> $",
            0),
        0u)
        << errors[0];
    // The entry does not go through the Log facade, so it lacks the prefix that facade adds to its
    // lines.
    EXPECT_EQ(errors[0].find("[NimbraSDK]"), std::string::npos);
}

TEST(ResultTest, FailureEntryMasksTheIdentityToken) {
    struct Case {
        const char* answer;
        // What the source part must hold: the value after the key, of whatever kind, becomes one
        // quoted mark and the text around it is untouched. A value cut off before its closing
        // quote still gets a complete mark.
        const char* shown;
    };
    // Each answer fails to read, so masking has to work on the raw text and cannot rely on a
    // parsed tree.
    const Case cases[] = {
        // unreadable after the token
        {R"({"loginInfo":{"nimbraId":"42","identityToken":"tok.secret.value"},)",
         R"({"loginInfo":{"nimbraId":"42","identityToken":"<redacted>"},)"},
        // cut off inside the token, key in another case
        {R"({"loginInfo":{"IdentityToken":"tok.secr)", R"({"loginInfo":{"IdentityToken":"<redacted>")"},
        // an escaped quote inside the token
        {R"({"loginInfo":{"identityToken":"a\"b"}} x)", R"({"loginInfo":{"identityToken":"<redacted>"}} x)"},
        // the key written with an escape, which the reader takes as identityToken
        {R"({"loginInfo":{"identity\u0054oken":"tok.secret"},)",
         R"({"loginInfo":{"identity\u0054oken":"<redacted>"},)"},
        // values of other kinds
        {R"({"loginInfo":{"identityToken":  123456789012}},)",
         R"({"loginInfo":{"identityToken":  "<redacted>"}},)"},
        {R"({"loginInfo":{"identityToken":["secr",{"x":"]secr"}],"nimbraId":"7"}} x)",
         R"({"loginInfo":{"identityToken":"<redacted>","nimbraId":"7"}} x)"},
        {R"({"loginInfo":{"identityToken":{"a":"}secr","b":[1]}}})",
         R"({"loginInfo":{"identityToken":"<redacted>"}})"},
        // cut off right after a backslash inside the token
        {R"({"loginInfo":{"identityToken":"secr\)", R"({"loginInfo":{"identityToken":"<redacted>")"},
        // a number too large to read, which the reader's message would quote whole
        {R"({"loginInfo":{"identityToken":1234567e999}})", R"({"loginInfo":{"identityToken":"<redacted>"}})"},
        // a quote missing earlier, so the quotes no longer pair up
        {R"({"loginInfo":{"nimbraId":"4, "identityToken":"tok.secret"}})",
         R"({"loginInfo":{"nimbraId":"4, "identityToken":"<redacted>"}})"},
        // a bare value with a space in it
        {R"({"loginInfo":{"identityToken":tok secret}})", R"({"loginInfo":{"identityToken":"<redacted>"}})"},
        // a value that reads like the key is no key
        {R"({"loginInfo":{"nimbraId":"identityToken","x":"keep"},)",
         R"({"loginInfo":{"nimbraId":"identityToken","x":"keep"},)"},
    };
    for (const auto& c : cases) {
        engine::LogCapture log;
        EXPECT_EQ(ResultFactory::CreateSuccessFromJson<LoginResult>(c.answer), nullptr);
        auto errors = log.Lines(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u) << c.answer;
        // Matching from the source marker through to the target marker pins the whole source text,
        // so nothing left over after the mark can go unnoticed.
        EXPECT_NE(errors[0].find(std::string("<SRC> ") + c.shown + "\n\t<TARGET> $LoginResult"),
                  std::string::npos)
            << errors[0];
        // These searches cover the whole entry, because the cause can quote the piece of input
        // where reading stopped. The last two look for values that do not contain secr.
        EXPECT_EQ(errors[0].find("secr"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find(R"(a\"b)"), std::string::npos) << errors[0];
        EXPECT_EQ(errors[0].find("1234567"), std::string::npos) << errors[0];
    }
}

namespace {

// A text written as a JSON string, as a second encoding on the Android side does.
std::string Encoded(const std::string& text) {
    // dump() adds outer quotes and escapes the inner ones, so a quote in the text becomes \" after
    // one pass and \\\" after two.
    return nlohmann::json(text).dump();
}

// The reader's message about an answer that does not read as T.
template <typename T>
std::string ReaderMessage(const std::string& answer) {
    // The message can be had only from the exception, so an answer that does read is reported as a
    // test failure and gives an empty text.
    try {
        (void)Serializable::FromJson<T>(answer);
    } catch (const SerializationException& e) {
        return e.Message();
    }
    ADD_FAILURE() << "read: " << answer;
    return {};
}

// The <SRC> and <CAUSE> parts of the one failure entry that reading as T writes.
template <typename T>
std::pair<std::string, std::string> FailureEntry(const std::string& answer) {
    engine::LogCapture log;
    EXPECT_EQ(ResultFactory::CreateSuccessFromJson<T>(answer), nullptr) << answer;
    auto errors = log.Lines(engine::LogLevel::Error);
    // GoogleTest's ASSERT macros return nothing and cannot be used in a function with a return
    // value, so the failure is added by hand and an empty pair is returned.
    if (errors.size() != 1u) {
        ADD_FAILURE() << "entries: " << errors.size() << " for " << answer;
        return {};
    }
    const std::string& e = errors[0];
    auto src = e.find("<SRC> "), target = e.find("\n\t<TARGET> $"), cause = e.find("\n\t<CAUSE> $");
    if (src == std::string::npos || target == std::string::npos || cause == std::string::npos) {
        ADD_FAILURE() << e;
        return {};
    }
    // 11 is the length of the cause marker with its line break, tab, space and dollar sign; the 6
    // below is that of the source marker with its space.
    std::string c = e.substr(cause + 11);
    if (!c.empty() && c.back() == ' ') c.pop_back();  // before the (empty) stack trace
    return {e.substr(src + 6, target - src - 6), c};
}

std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    auto at = text.find(from);
    // Replaces just the first match and reports when there is none; otherwise an expected text
    // could keep the token without anyone noticing.
    EXPECT_NE(at, std::string::npos) << from << " in " << text;
    if (at != std::string::npos) text.replace(at, from.size(), to);
    return text;
}

}  // namespace

TEST(ResultTest, FailureEntryMasksTheIdentityTokenAtEveryEncoding) {
    // The token has no character that JSON must escape, so it looks the same after every call of
    // Encoded() and one search finds it at any level.
    const std::string inner = R"({"nimbraId":"42","identityToken":"tok.S3CR3T"})";
    const std::string once = R"({"loginInfo":)" + inner + "}";
    struct Case {
        std::string answer;
        std::string shown;  // <SRC>
    };
    // A quote of the inner text as it appears after one and after two further encodings. The mark
    // has to carry the quotes of the level it stands on, or the string around it would end early.
    const std::string q2 = R"(\")", q3 = R"(\\\")";
    const Case cases[] = {
        // encoded once, unreadable after the token
        {once + ",", Replaced(once, R"("tok.S3CR3T")", R"("<redacted>")") + ","},
        // the record encoded twice: the login info, or the whole answer, as a JSON string
        {R"({"loginInfo":)" + Encoded(inner) + "}",
         R"({"loginInfo":"{\"nimbraId\":\"42\",\"identityToken\":\"<redacted>\"}"})"},
        {Encoded(once), Replaced(Encoded(once), q2 + "tok.S3CR3T" + q2, q2 + "<redacted>" + q2)},
        // three times
        {Encoded(Encoded(once)),
         Replaced(Encoded(Encoded(once)), q3 + "tok.S3CR3T" + q3, q3 + "<redacted>" + q3)},
        {R"({"loginInfo":)" + Encoded(Encoded(inner)) + "}",
         Replaced(R"({"loginInfo":)" + Encoded(Encoded(inner)) + "}", q3 + "tok.S3CR3T" + q3,
                  q3 + "<redacted>" + q3)},
        // escapes inside the key, at the outer and at the inner level
        {R"({"loginInfo":"{\"\u0069dentityToken\":\"tok.S3CR3T\"}"})",
         R"({"loginInfo":"{\"\u0069dentityToken\":\"<redacted>\"}"})"},
        {R"({"loginInfo":"{\"\\u0069dentityToken\":\"tok.S3CR3T\"}"})",
         R"({"loginInfo":"{\"\\u0069dentityToken\":\"<redacted>\"}"})"},
        // quotes written as unicode escapes, at the second and the third level
        {R"({"loginInfo":"{\u0022identityToken\u0022:\u0022tok.S3CR3T\u0022}"})",
         R"({"loginInfo":"{\u0022identityToken\u0022:\"<redacted>\"}"})"},
        {R"("{\"loginInfo\":\"{\\u0022identityToken\\u0022:\\u0022tok.S3CR3T\\u0022}\"}")",
         R"("{\"loginInfo\":\"{\\u0022identityToken\\u0022:\\\"<redacted>\\\"}\"}")"},
        // the value itself escaped, which a writer spells differently
        {R"({"loginInfo":"{\"identityToken\":\"tok\u002eS3CR3T\"}"})",
         R"({"loginInfo":"{\"identityToken\":\"<redacted>\"}"})"},
        // a broken quote before the key, plain and encoded
        {R"({"loginInfo":{"nimbraId":"4, "identityToken":"tok.S3CR3T"}})",
         R"({"loginInfo":{"nimbraId":"4, "identityToken":"<redacted>"}})"},
        {R"({"loginInfo":"{\"nimbraId\":\"4, \"identityToken\":\"tok.S3CR3T\"}"})",
         R"({"loginInfo":"{\"nimbraId\":\"4, \"identityToken\":\"<redacted>\"}"})"},
        // a masked span that spells the key
        {R"({"loginInfo":{"identityToken":"x, "identityToken":"tok.S3CR3T"}})",
         R"({"loginInfo":{"identityToken":"<redacted>"identityToken":"<redacted>"}})"},
        {R"({"loginInfo":{"identityToken":"x\", \"identityToken\":\"tok.S3CR3T\"","nimbraId":"42"}},)",
         R"({"loginInfo":{"identityToken":"<redacted>","nimbraId":"42"}},)"},
        // cut inside the value, plain and encoded
        {R"({"loginInfo":{"nimbraId":"42","identityToken":"tok.S3CR3)",
         R"({"loginInfo":{"nimbraId":"42","identityToken":"<redacted>")"},
        {R"("{\"loginInfo\":{\"nimbraId\":\"42\",\"identityToken\":\"tok.S3CR3)",
         R"("{\"loginInfo\":{\"nimbraId\":\"42\",\"identityToken\":\"<redacted>\")"},
        // a bad escape inside the value: the reader stops there and quotes what it read
        {R"({"loginInfo":{"nimbraId":"42","identityToken":"tok.S3\qCR3T"}})",
         R"({"loginInfo":{"nimbraId":"42","identityToken":"<redacted>"}})"},
        // the reader says what it expected after the piece it read last
        {R"({"loginInfo":{"nimbraId":"42","identityToken":"tok.S3CR3T" "x"}})",
         R"({"loginInfo":{"nimbraId":"42","identityToken":"<redacted>" "x"}})"},
        {R"({"loginInfo":{"identityToken":"tok.S3CR3T":1}})",
         R"({"loginInfo":{"identityToken":"<redacted>":1}})"},
        // the encoded value cut by the end of its string
        {R"({"loginInfo":"{\"nimbraId\":\"42\",\"identityToken\":\"tok.S3CR3T"})",
         R"({"loginInfo":"{\"nimbraId\":\"42\",\"identityToken\":\"<redacted>\""})"},
    };
    for (const auto& c : cases) {
        auto [src, cause] = FailureEntry<LoginResult>(c.answer);
        EXPECT_EQ(src, c.shown) << c.answer;
        for (const std::string& part : {src, cause}) {
            // Short pieces are searched for, not the whole token, so a leaked fragment is also
            // caught in rows where the value is cut or contains an escape.
            EXPECT_EQ(part.find("S3"), std::string::npos) << c.answer << "\n" << part;
            EXPECT_EQ(part.find("tok."), std::string::npos) << c.answer << "\n" << part;
        }
        // The cause is the reader's message with only the masked pieces taken out.
        const std::string message = ReaderMessage<LoginResult>(c.answer);
        // The cause is split at each mark, and its pieces must occur in the message one after
        // another. If the cause is A, mark, B, then A must be found and B somewhere behind it, so
        // masking may take text out but not reword or reorder the rest.
        size_t from = 0, at = 0;
        static const std::string kMask = "<redacted>";
        while (true) {
            size_t next = cause.find(kMask, from);
            std::string piece =
                cause.substr(from, next == std::string::npos ? std::string::npos : next - from);
            at = message.find(piece, at);
            // Has to stop the test here, since the next line would otherwise count on from a
            // position that was not found.
            ASSERT_NE(at, std::string::npos) << "\"" << piece << "\" not in " << message;
            at += piece.size();
            // The last piece has no mark behind it; it has been compared by now, so the loop can
            // end.
            if (next == std::string::npos) break;
            from = next + kMask.size();
        }
    }
}

TEST(ResultTest, FailureCauseOfATokenFreeAnswerIsTheReadersMessage) {
    struct Case {
        std::string answer;
        // Chooses between LoginResult and PurchaseResult. Template arguments are fixed at compile
        // time, so the loop needs both calls written out.
        bool login;
    };
    // The key IDENTITY only begins like identityToken, so its value must stay visible. The last
    // row holds an encoded record without a token, which must come through unchanged as well.
    const Case cases[] = {
        {R"({"orderId":[1]})", false},
        {R"({"orderId":"o-1",})", false},
        {R"({"orderId":"o-1" "x"})", false},
        {R"({"orderId":1e999})", false},
        {R"({"orderId":"o\q"})", false},
        {R"({"loginInfo":{"nimbraId":"42","IDENTITY":"t"},)", true},
        {R"({"loginInfo":"{\"nimbraId\":\"42\"}"})", true},
    };
    for (const auto& c : cases) {
        std::string message =
            c.login ? ReaderMessage<LoginResult>(c.answer) : ReaderMessage<PurchaseResult>(c.answer);
        auto entry = c.login ? FailureEntry<LoginResult>(c.answer) : FailureEntry<PurchaseResult>(c.answer);
        // Full equality, in contrast to the piecewise check above: with no token present, masking
        // may alter neither the cause nor the source.
        EXPECT_EQ(entry.second, message) << c.answer;
        EXPECT_EQ(entry.first, c.answer);
    }
}

TEST(ResultTest, FailureEntryMasksNestedIdentityTokensQuickly) {
    // Each value holds the next key: masking must not rescan what it already masked.
    std::string deep;
    // Each repeated part has 17 characters, 340000 in all. Scanning to the end again from every
    // key would visit about 3.4 billion characters, while a single pass visits each once.
    for (int i = 0; i < 20000; ++i) deep += R"({"identityToken":)";
    deep += R"("S3CR3T")";
    // Both nest far deeper than the 512 levels that can be read, so each yields a failure entry.
    // The first closes the nested objects again and the second breaks off after the innermost
    // value.
    const std::string answers[] = {
        R"({"loginInfo":)" + deep + std::string(20000, '}') + ",",
        R"({"loginInfo":)" + deep,
    };
    for (const auto& answer : answers) {
        auto [src, cause] = FailureEntry<LoginResult>(answer);
        // No time limit is checked: slow masking would show in how long the test runs, not in a
        // failed expectation.
        EXPECT_EQ(src.find("S3CR3T"), std::string::npos);
        EXPECT_EQ(cause.find("S3CR3T"), std::string::npos) << cause;
    }
}

TEST(ResultTest, FailureEntryMasksAVeryLongIdentityToken) {
    // 1 << 20 is 1048576 characters, far more than an ordinary value, to show that masking copes
    // with length as well as with form.
    const std::string token(1 << 20, 't');
    const std::string escaped = [] {
        std::string s;
        // Half as many rounds with two characters each give the same length. Every quote is
        // escaped, so the scan must step over each pair as a unit or it would end the value too
        // early.
        for (int i = 0; i < (1 << 19); ++i) s += "\\\"";
        return s;
    }();
    // The fourth value is a long run of opening brackets that never close, and the fifth a number
    // beyond the range of a double, which the reader refuses.
    const std::string answers[] = {
        R"({"loginInfo":{"nimbraId":"42","identityToken":")" + token + R"("}} trailing)",
        R"({"loginInfo":{"identityToken":")" + token,  // cut inside the token
        R"({"loginInfo":{"identityToken":")" + escaped + R"("},)",
        R"({"loginInfo":{"identityToken":)" + std::string(1 << 20, '[') + "1",
        R"({"loginInfo":{"nimbraId":"42","identityToken":)" + std::string(1 << 20, '7') + "}}",  // overflows
    };
    for (const auto& answer : answers) {
        engine::LogCapture log;
        EXPECT_EQ(ResultFactory::CreateSuccessFromJson<LoginResult>(answer), nullptr);
        auto errors = log.Lines(engine::LogLevel::Error);
        ASSERT_EQ(errors.size(), 1u);
        EXPECT_NE(errors[0].find(R"("identityToken":"<redacted>")"), std::string::npos);
        // The limit covers source and cause together, so a long value quoted by the reader's
        // message would break it even when the source is masked.
        EXPECT_LT(errors[0].size(), 1000u) << "the token's text stays out of the entry";
    }
}

TEST(ResultTest, FailFromJsonAndDataRaisesTheSameError) {
    auto r = ResultFactory::CreateFailFromJson<LoginResult>(
        R"({"error":"USER_CANCELLED","message":"m","detailMessage":"d"})");
    ASSERT_TRUE(r);
    EXPECT_FALSE(r->IsSuccess());
    auto err = r->Error();
    ASSERT_TRUE(err);
    EXPECT_EQ(err->Code(), "USER_CANCELLED");
    EXPECT_EQ(err->Message(), "m");
    EXPECT_EQ(err->DetailMessage(), "d");
    for (int i = 0; i < 2; ++i) {  // the result stays as it was and raises again
        try {
            r->Data();
            FAIL() << "Data of a failure returned";
        } catch (const Error& e) {
            // The address is the same, so Data() raises the very object that Error() returns.
            // Throwing it by value would make a copy at another address.
            EXPECT_EQ(&e, err.get());
            EXPECT_STREQ(e.what(), "m");
        }
    }
}

TEST(ResultTest, FailFromEmptyObjectAndUnknownKeys) {
    auto r = ResultFactory::CreateFailFromJson<QuitResult>("{}");
    EXPECT_FALSE(r->Error()->Code());
    EXPECT_FALSE(r->Error()->Message());
    EXPECT_FALSE(r->Error()->DetailMessage());
    // The message is an absent optional, but what() must return a C string, so it gives an empty
    // one.
    EXPECT_STREQ(r->Error()->what(), "");
    EXPECT_THROW(r->Data(), Error);

    // The code is read from the key error, so code is ignored as unknown and Code() stays absent,
    // while the message beside it is still read.
    auto c = ResultFactory::CreateFailFromJson<QuitResult>(R"({"code":"X","message":"m"})");
    EXPECT_FALSE(c->Error()->Code());
    EXPECT_EQ(c->Error()->Message(), "m");

    // Null still makes a failure that has an Error object, only without contents, so callers can
    // go through Error() here just as they can for an empty object.
    auto n = ResultFactory::CreateFailFromJson<QuitResult>("null");
    EXPECT_FALSE(n->IsSuccess());
    EXPECT_FALSE(n->Error()->Code());

    EXPECT_THROW(ResultFactory::CreateFailFromJson<QuitResult>("not json"), SerializationException);
    // Valid JSON of the wrong kind is refused in the same way as text that is not JSON.
    EXPECT_THROW(Error::CreateFromJson("[]"), SerializationException);
}

TEST(ResultTest, BareResultAndFactories) {
    // A default result is neither a success nor a full failure: IsSuccess() is false, yet Error()
    // is null and Data() returns null without throwing. Code that sees no success must still check
    // Error() for null.
    Result<QuitResult> bare;
    EXPECT_FALSE(bare.IsSuccess());
    EXPECT_EQ(bare.Data(), nullptr);
    EXPECT_EQ(bare.Error(), nullptr);
    auto f = ResultFactory::CreateFail<QuitResult>("E", std::nullopt, "d");
    EXPECT_EQ(f->Error()->Code(), "E");
    auto s = ResultFactory::CreateSuccess<QuitResult>(std::make_shared<QuitResult>());
    EXPECT_TRUE(s->IsSuccess());
    EXPECT_TRUE(s->Data());
}

TEST(ErrorCodeTest, TextsAndAssignable) {
    EXPECT_EQ(ErrorCode::InvalidArguments, "INVALID_ARGUMENTS");
    EXPECT_EQ(ErrorCode::InvalidConfiguration, "INVALID_CONFIGURATION");
    EXPECT_EQ(ErrorCode::GetParametersError, "GET_PARAMETERS_ERROR");
    EXPECT_EQ(ErrorCode::UserCancelled, "USER_CANCELLED");
    EXPECT_EQ(ErrorCode::NetworkError, "NETWORK_ERROR");
    EXPECT_EQ(ErrorCode::ServerError, "SERVER_ERROR");
    EXPECT_EQ(ErrorCode::UnknownError, "UNKNOWN_ERROR");
    // The codes are shared, assignable texts, so the old value has to be put back at the end, or
    // tests that run later in the same process would see X.
    std::string saved = ErrorCode::UnknownError;
    ErrorCode::UnknownError = "X";
    EXPECT_EQ(ErrorCode::UnknownError, "X");
    ErrorCode::UnknownError = saved;
}
