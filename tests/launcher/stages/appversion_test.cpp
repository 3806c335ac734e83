// The app-version gate: the version comparison, the forced and the optional
// dialog, and the update chain (SDK update, download address, app-store document).
#include "engine/log.h"
#include "nimbra_sdk_android.h"
#include "stages_fixture.h"

namespace {

using content_server::Fault;
using nlohmann::json;

TEST(LauncherCompareVersion, PartsCompareAsIntegers) {
    struct Case {
        std::optional<std::string> base, target;
        int32_t expected;
    };
    // The result is 1 when the target is newer, -1 when it is older and 0 otherwise. "1.2.3"
    // against "1.2.10" gives 1 because 3 < 10 as numbers. Missing parts count as 0, so "1.2" is
    // older than "1.2.3" but equal to "1.2.0". Blanks and signs are accepted. A missing version on
    // either side gives 0, and so does the part that exceeds 32 bits here, which means that no
    // update is asked for.
    const Case cases[] = {
        {"1.2.3", "1.2.10", 1},  {"1.2.3", "1.2.3.0", 0},
        {"1.2.3", "1.2", -1},    {"2.0", "2.x", 0},
        {"1.2", "1.2.0", 0},     {"1.2.9", "1.2.10", 1},
        {"1.10", "1.9", -1},     {" 1 . 2", "1.2", 0},
        {"+1.-2", "1.0", 1},     {"", "", 0},
        {"", "0.0.1", 1},        {"1..2", "1.0.2", 0},
        {std::nullopt, "1", 0},  {"1", std::nullopt, 0},
        {"99999999999", "0", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.base.value_or("null") + " vs " + c.target.value_or("null"));
        EXPECT_EQ(ready::CompareVersion(c.base, c.target), c.expected);
    }
}

class LauncherAppVersion : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        // The step after the gate requests this file. Serving it lets that step go ahead, and the
        // request count tells whether the gate was passed.
        WriteContent(ResPath() + "/MaxResVersion.txt", "1.4.2,1000");
    }
    ready& StartWith(const json& cfg) {
        // The configuration must be on the server before the launcher starts, since it is fetched
        // during the start.
        ServeConfig("700vivo", {{"code", 0}, {"cfg", cfg}});
        return StartLauncher();
    }
    // The request is observed at the server, so the check does not rely on any state inside the
    // launcher.
    bool ResourceStepReached() const { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }
    bool WaitTip() {
        return RunUntil([&] { return Tip().shown; });
    }
};

struct DialogCase {
    const char* name;
    const char* limit;
    const char* optimize;
    int dialog;  // 0 none, 1 forced, 2 optional
};

class LauncherAppVersionDialog : public LauncherAppVersion,
                                 public ::testing::WithParamInterface<DialogCase> {};

TEST_P(LauncherAppVersionDialog, ForcedAndOptionalDialogs) {
    const DialogCase& c = GetParam();
    StartWith({{"LimitAppVersion", c.limit}, {"OptimizeAppVersion", c.optimize}});
    if (c.dialog == 0) {
        // The wait for the next step comes first. Looking for a dialog right after the start would
        // find none simply because the configuration had not arrived yet.
        EXPECT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
        EXPECT_FALSE(Tip().shown);
        return;
    }
    ASSERT_TRUE(WaitTip());
    TipView tip = Tip();
    EXPECT_EQ(tip.text, Text("BigVersionUpdate"));
    EXPECT_EQ(tip.single, c.dialog == 1);
    EXPECT_EQ(tip.ok, Text("Yes"));
    if (c.dialog == 2) {
        EXPECT_EQ(tip.cancel, Text("NoUpdate"));
    }
    EXPECT_FALSE(LoadingShown());
    // A few more frames show that the open dialog really holds the launcher back and that the next
    // step does not run behind it.
    RunFrames(5);
    EXPECT_FALSE(ResourceStepReached());
}

INSTANTIATE_TEST_SUITE_P(
    Limits, LauncherAppVersionDialog,
    ::testing::Values(DialogCase{"ForcedNewer", "1.4.10", "", 1}, DialogCase{"ForcedEqual", "1.4.2.0", "", 0},
                      DialogCase{"ForcedOlder", "1.4", "", 0}, DialogCase{"OptionalNewer", "", "1.5", 2},
                      DialogCase{"BothNewer", "1.5", "1.6", 1}, DialogCase{"NoLimits", "", "", 0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(LauncherAppVersion, NoUpdateGoesOnToTheResourceStep) {
    StartWith({{"OptimizeAppVersion", "9.0"}});
    ASSERT_TRUE(WaitTip());
    // Only the optional dialog offers this button. It closes the tip and lets the start continue
    // with the installed version.
    PressCancel();
    EXPECT_FALSE(Tip().shown);
    EXPECT_TRUE(RunUntil([&] { return ResourceStepReached(); }));
}

TEST_F(LauncherAppVersion, GeneralPlatformSkipsTheGate) {
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    ready& r = StartLauncher();
    // The limit is written straight into the field and the step is called by hand, so a gate that
    // was active on this platform would have to show its dialog here.
    access().m_strLimitAppVersion() = "9.0";
    access().StartStepByUpdateRes();
    EXPECT_FALSE(Tip().shown);
    (void)r;
    // Waiting for two reports instead of one covers the launcher's own start as well as the direct
    // call above.
    EXPECT_TRUE(RunUntil([&] {
        auto ids = EventIds();
        return std::count(ids.begin(), ids.end(), 12) >= 2;
    }));
}

TEST_F(LauncherAppVersion, YesUsesTheSdkUpdateWhenItHasOne) {
    sdk().SetFeature("UPDATE_GAME", true);
    StartWith({{"LimitAppVersion", "9.0"}});
    ASSERT_TRUE(WaitTip());
    PressOk();
    RunFrames(10);
    EXPECT_EQ(sdk().CallsOf("UpdateGame").size(), 1u);
    // The chain stops at the first way that is available, so no download address is requested once
    // the SDK offers its own update.
    EXPECT_TRUE(sdk().CallsOf("GetDownloadUrl").empty());
    EXPECT_TRUE(Tip().shown);  // the dialog stays for a player who comes back
    PressOk();
    RunFrames(5);
    EXPECT_EQ(sdk().CallsOf("UpdateGame").size(), 2u);
}

TEST_F(LauncherAppVersion, ElseTheDownloadAddressIsOpened) {
    sdk().SetFeature("UPDATE_GAME", false);
    // The address sits one level down, inside "result". The feature has to be off, or the chain
    // would end before it asks for an address.
    sdk().SetAnswer("GetDownloadUrl", {{"result", {{"downloadUrl", "https://download.example/app.apk"}}}});
    StartWith({{"LimitAppVersion", "9.0"}});
    ASSERT_TRUE(WaitTip());
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return !engine_->OpenedUrls().empty(); }));
    EXPECT_EQ(engine_->OpenedUrls().back(), "https://download.example/app.apk");
    EXPECT_TRUE(Tip().shown);
}

TEST_F(LauncherAppVersion, WithoutADownloadAddressTheAppStoreDocumentDecides) {
    sdk().SetFeature("UPDATE_GAME", false);
    // A failed answer is not the end of the chain: it leads on to the app-store document, just as
    // an empty address does.
    sdk().SetAnswer("GetDownloadUrl",
                    {{"succeed", false}, {"error", {{"error", "SERVER_ERROR"}, {"message", "no"}}}});
    server().SetContent(
        "/store.json",
        json{{"PlatformInfo_update",
              {{{"Cps", ""}, {"UpdateType", "2"}, {"UpdateData", "https://default.example"}},
               {{"Cps", "cn"}, {"UpdateType", "1"}, {"UpdateData", "market://x,com.pkg,extra"}}}}}
            .dump());
    StartWith({{"LimitAppVersion", "9.0"}, {"AppStoreURL", BaseUrl() + "/store.json"}});
    ASSERT_TRUE(WaitTip());
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return !PluginCalls("JumpToAppStore").empty(); }));
    // The data is split at the commas and only the first two parts reach the plugin; "extra" is
    // dropped. The entry for "cn" is used instead of the default, whose address is never opened.
    EXPECT_EQ(PluginCalls("JumpToAppStore"), (std::vector<std::string>{"market://x|com.pkg"}));
    EXPECT_TRUE(Tip().shown);
}

TEST_F(LauncherAppVersion, AppStoreDocumentChoices) {
    // The gate is skipped on this platform, so no version dialog can mix with the tips that the
    // direct calls below produce.
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    StartLauncher();
    RunFrames(3);
    struct Case {
        const char* name;
        std::string variant;
        json entries;
        std::string jump;     // the plugin's store jump, "" for none
        std::string opened;   // the address opened, "" for none
        std::string tipText;  // "" for no tip; "@" for the common text
    };
    // A null pointer leaves the field out altogether, while "" writes it as an empty text. Both
    // forms occur in the cases.
    auto entry = [](const char* cps, const char* type, const char* data) {
        json e = json::object();
        if (cps) e["Cps"] = cps;
        if (type) e["UpdateType"] = type;
        if (data) e["UpdateData"] = data;
        return e;
    };
    // Type "1" jumps to the store, "2" opens an address and "3" shows a message. An entry for the
    // variant goes before the default unless its type is empty. A jump or message without data
    // ends in the common text. Numbers are not read as texts: the entry with 1 and 2 counts as a
    // default without a known type, and its data "x" becomes the message.
    const Case cases[] = {
        {"matched type empty: the default wins", "cn",
         json::array({entry("", "2", "https://a.example"), entry("cn", "", "B")}), "", "https://a.example",
         ""},
        {"matched entry", "cn",
         json::array({entry("", "2", "https://a.example"), entry("cn", "1", "store://c")}), "store://c|", "",
         ""},
        {"three parts", "cn", json::array({entry("cn", "1", "u,p,q")}), "u|p", "", ""},
        {"message", "cn", json::array({entry(nullptr, "3", "Go away")}), "", "", "Go away"},
        {"message without text", "cn", json::array({entry("", "3", "")}), "", "", "@"},
        {"type 1 without data", "cn", json::array({entry("", "1", "")}), "", "", "@"},
        {"no variant: only defaults", "", json::array({entry("cn", "2", "https://cn.example")}), "", "", "@"},
        {"empty list", "cn", json::array(), "", "", "@"},
        {"later entry of a kind wins", "cn",
         json::array({entry("", "2", "https://1.example"), entry("", "2", "https://2.example")}), "",
         "https://2.example", ""},
        {"values that are not texts", "cn",
         json::array({json{{"Cps", 1}, {"UpdateType", 2}, {"UpdateData", "x"}}}), "", "", "x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        sdk().SetValue("variant", c.variant);
        // The recorded calls are cleared for each case. The opened addresses keep growing instead,
        // so their number is remembered and only a longer list counts as a new address.
        plugin().ClearCalls();
        size_t opened = engine_->OpenedUrls().size();
        access().OnAppStoreInfoSuccess(std::optional<ready::Bytes>([&] {
            auto t = json{{"PlatformInfo_update", c.entries}}.dump();
            return ready::Bytes(t.begin(), t.end());
        }()));
        auto jumps = PluginCalls("JumpToAppStore");
        EXPECT_EQ(jumps.empty() ? "" : jumps.front(), c.jump);
        EXPECT_EQ(engine_->OpenedUrls().size() > opened ? engine_->OpenedUrls().back() : "", c.opened);
        if (c.tipText.empty()) {
            // Some cases without a tip come after cases with one, so this also relies on the press
            // of the button below having closed the earlier tip.
            EXPECT_FALSE(Tip().shown);
        } else {
            EXPECT_TRUE(Tip().shown);
            EXPECT_EQ(Tip().text, c.tipText == "@" ? Text("BigVersionUpdateCommon") : c.tipText);
            // The message tip ends in quitting.
            PressOk();
            EXPECT_TRUE(engine_->QuitRequested());
        }
    }
}

TEST_F(LauncherAppVersion, AnAppStoreAnswerWithoutTheListChangesNothing) {
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    StartLauncher();
    RunFrames(3);
    // A usable entry beside a part nested 30,000 deep: the document does not read.
    const std::string deep = R"({"PlatformInfo_update":[{"Cps":"","UpdateType":"1","UpdateData":"s"}],"x":)" +
                             std::string(30000, '[') + std::string(30000, ']') + "}";
    // The first text does not parse, the second is an array instead of an object and the third
    // lacks the list. Each must be ignored without a tip and without a jump.
    for (const std::string& t :
         {std::string("not json"), std::string("[]"), std::string(R"({"other":1})"), deep}) {
        // The nested document is over 60,000 characters long, so the trace shows only its
        // beginning.
        SCOPED_TRACE(t.substr(0, 40));
        access().OnAppStoreInfoSuccess(ready::Bytes(t.begin(), t.end()));
        EXPECT_FALSE(Tip().shown);
        EXPECT_TRUE(PluginCalls("JumpToAppStore").empty());
    }
}

TEST_F(LauncherAppVersion, AFailedAppStoreFetchShowsTheRetryTip) {
    engine::LogCapture log;
    sdk().SetFeature("UPDATE_GAME", false);
    // An empty address counts as none. The SDK call itself succeeds here, and the chain still
    // moves on to the document.
    sdk().SetAnswer("GetDownloadUrl", {{"result", {{"downloadUrl", ""}}}});
    server().AddFault(Rule("/store.json", Fault::NotFound));
    StartWith({{"OptimizeAppVersion", "9.0"}, {"AppStoreURL", BaseUrl() + "/store.json"}});
    ASSERT_TRUE(WaitTip());
    PressOk();
    // The version dialog is already open, so waiting for any tip would succeed at once. Only the
    // changed text shows that the fetch has failed.
    ASSERT_TRUE(RunUntil([&] { return Tip().text == Text("LoadResFail"); }));
    EXPECT_TRUE(Tip().single);  // the optional update can no longer be declined
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnConfirmNewVersionBigVersionUpdate HttpError"));
    // One failed fetch makes two requests, because the launcher tries a second time before it
    // shows the tip.
    EXPECT_EQ(server().RequestCount("/store.json"), 2u);

    // Its button starts the chain again.
    server().ClearFaults();
    // The entry has no "Cps" field and therefore counts as a default, whatever the variant is.
    server().SetContent(
        "/store.json",
        json{{"PlatformInfo_update", {{{"UpdateType", "2"}, {"UpdateData", "https://s.example"}}}}}.dump());
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return !engine_->OpenedUrls().empty(); }));
    EXPECT_EQ(engine_->OpenedUrls().back(), "https://s.example");
}

TEST_F(LauncherAppVersion, AnEmptyAppStoreAddressEndsInTheRetryTip) {
    engine::LogCapture log;
    sdk().SetFeature("UPDATE_GAME", false);
    sdk().SetAnswer("GetDownloadUrl", {{"result", json::object()}});
    // The configuration names no document and the SDK answer holds no address, so each way to an
    // update is closed. The empty address is handled like a failed fetch, with the same log line
    // and tip.
    StartWith({{"LimitAppVersion", "9.0"}});
    ASSERT_TRUE(WaitTip());
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return Tip().text == Text("LoadResFail"); }));
    EXPECT_TRUE(log.Contains("OnConfirmNewVersionBigVersionUpdate HttpError"));
}

TEST_F(LauncherAppVersion, AnAppStoreAnswerWithoutBodyShowsTheTipWithoutTheLine) {
    engine::LogCapture log;
    sdk().SetFeature("UPDATE_GAME", false);
    sdk().SetAnswer("GetDownloadUrl", {{"result", {{"downloadUrl", ""}}}});
    // This answer carries no body but is not an error either. The launcher has nothing to read and
    // shows the same tip, while the line for a failed fetch must not appear.
    server().AddFault(Rule("/store.json", Fault::NotModified));
    StartWith({{"LimitAppVersion", "9.0"}, {"AppStoreURL", BaseUrl() + "/store.json"}});
    ASSERT_TRUE(WaitTip());
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return Tip().text == Text("LoadResFail"); }));
    EXPECT_FALSE(log.Contains("OnConfirmNewVersionBigVersionUpdate HttpError"));
    EXPECT_TRUE(Tip().single);
    EXPECT_EQ(Tip().ok, Text("Yes"));

    // Its button starts the chain again, like the fetch failure's.
    server().ClearFaults();
    server().SetContent(
        "/store.json",
        json{{"PlatformInfo_update", {{{"UpdateType", "2"}, {"UpdateData", "https://s.example"}}}}}.dump());
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return !engine_->OpenedUrls().empty(); }));
    EXPECT_EQ(engine_->OpenedUrls().back(), "https://s.example");
}

}  // namespace
