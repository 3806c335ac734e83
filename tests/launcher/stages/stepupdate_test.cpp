// The step update: the newest allowed resource version, its version list, the
// package that starts from the device's version, and the update-failure step.
#include "engine/log.h"
#include "files/files.h"
#include "launcher/stage_util.h"
#include "nimbra_sdk_android.h"
#include "stages_fixture.h"

namespace {

using content_server::Fault;
using nlohmann::json;

class LauncherStepUpdate : public LauncherStagesTest {
  protected:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        // Carrier data: the size question stops the flow where a package was chosen.
        engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
        SetDeviceVersion("1.4.2,1010");
    }
    void SetDeviceVersion(const std::string& text) {
        files::CreateDirectory(PersistentPath("Version"));
        files::WriteAllText(PersistentPath("Version/Update.ver"), text);
    }
    ready& StartWith(const json& cfg, const std::string& maxRes) {
        ServeConfig("700vivo", {{"code", 0}, {"ip", "9.9.9.9"}, {"cfg", cfg}});
        WriteContent(ResPath() + "/MaxResVersion.txt", maxRes);
        return StartLauncher();
    }
    static std::string List(const std::vector<std::tuple<std::string, std::string, std::string>>& entries) {
        std::string xml = "<Root><AppName>";
        for (const auto& [id, name, size] : entries)
            xml += "<Item id=\"" + id + "\" name=\"" + name + "\" size=\"" + size + "\"/>";
        return xml + "</AppName></Root>";
    }
    // A list whose entry stands under `depth` elements.
    static std::string Nested(int depth) {
        std::string xml = "<Root><AppName>";
        for (int i = 0; i < depth; ++i) xml += "<d>";
        xml += "<I id=\"1010\" name=\"p.zip\" size=\"1\"/>";
        for (int i = 0; i < depth; ++i) xml += "</d>";
        return xml + "</AppName></Root>";
    }
    std::string ListPath(int n) const {
        return ResPath() + "/" + std::to_string(n) + "/ResVersion" + std::to_string(n) + ".xml";
    }
    bool HandOffReached() const {
        auto ids = EventIds();
        return std::find(ids.begin(), ids.end(), 12) != ids.end();
    }
    bool SizeQuestionShown() {
        return Tip().shown && Tip().ok == Text("Yes") && Tip().cancel == Text("Quit") &&
               Tip().text != Text("UpdateResFail");
    }
    bool FailureDialogShown() { return Tip().shown && Tip().text == Text("UpdateResFail"); }
};

TEST_F(LauncherStepUpdate, BehindTheNewestVersionFetchesItsVersionListAndChoosesThePackage) {
    WriteContent(ListPath(1020),
                 List({{"1000", "p1000.zip", "5"}, {"1010", "pkg_1010_1020.zip", "3670016"}}));
    ready& r = StartWith(json::object(), "1.4.2,1020");
    ASSERT_TRUE(RunUntil([&] { return SizeQuestionShown(); }));
    EXPECT_EQ(r.GetResVersion(), 1010);
    EXPECT_EQ(server().RequestCount(ListPath(1020)), 1u);
    EXPECT_EQ(access().m_strResPackageName(), "pkg_1010_1020.zip");
    EXPECT_EQ(access().m_nResPackageSize(), 3670016);
    EXPECT_EQ(access().m_strResPackageDataURL(), r.strUpdateURL() + "/1020/pkg_1010_1020.zip");
    EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResSizeTip", {3.5f}));
    auto ids = EventIds();
    EXPECT_NE(std::find(ids.begin(), ids.end(), 5), ids.end());
}

TEST_F(LauncherStepUpdate, TheResourceCapAppliesUnlessWhiteListed) {
    struct Case {
        const char* name;
        const char* limit;
        const char* whiteList;
        int expected;
    };
    const Case cases[] = {
        {"cap below the newest", "1.4.2,1015", "", 1015},
        {"cap below 1000 has no effect", "1.4.2,999", "", 1020},
        {"cap above the newest", "1.4.2,1030", "", 1020},
        {"cap of another app version", "1.4.1,1015", "", 1020},
        {"white-listed", "1.4.2,1015", "9.9.9.9", 1020},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        server().ClearRequests();
        for (int n : {1015, 1020}) WriteContent(ListPath(n), List({{"1010", "p.zip", "10"}}));
        json cfg = {{"LimitResVersion", c.limit}, {"WhiteListIP", c.whiteList}};
        if (!launcher_) {
            StartWith(cfg, "1.4.2,1020");
        } else {
            ServeConfig("700vivo", {{"code", 0}, {"ip", "9.9.9.9"}, {"cfg", cfg}});
            access().LoadConf();
        }
        ASSERT_TRUE(RunUntil([&] { return SizeQuestionShown() && !access().IsLoadingLoadConf(); }));
        RunFrames(3);
        EXPECT_EQ(server().RequestCount(ListPath(c.expected)), 1u);
        EXPECT_EQ(server().RequestCount(ListPath(c.expected == 1015 ? 1020 : 1015)), 0u);
    }
}

TEST_F(LauncherStepUpdate, UpToDateOrAheadGoesStraightToTheHandOff) {
    for (const char* text : {"x,1005", "1.4.2,1010", "a,1020\nb,1030", "1.4.2,abc",
                             "\xEF\xBB\xBF"
                             "1.4.2,1010\r\n"}) {
        SCOPED_TRACE(text);
        server().ClearRequests();
        WriteContent(ResPath() + "/MaxResVersion.txt", text);
        if (!launcher_) {
            StartWith(json::object(), text);
        } else {
            access().StartStepByUpdateRes();
        }
        ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/MaxResVersion.txt") > 0; }));
        RunFrames(10);
        EXPECT_FALSE(Tip().shown);
        EXPECT_TRUE(HandOffReached());
        EXPECT_TRUE(LoadingShown());
        EXPECT_EQ(launcher().GetResVersion(), 1010);
        for (const auto& p : server().Requests()) EXPECT_EQ(p.find(".xml"), std::string::npos) << p;
    }
}

TEST_F(LauncherStepUpdate, NewestVersionWithoutASecondFieldIsAnUpdateFailure) {
    engine::LogCapture log;
    for (const char* text : {"1020", "1020,", ""}) {
        SCOPED_TRACE(text);
        if (!launcher_) {
            StartWith(json::object(), text);
        } else {
            WriteContent(ResPath() + "/MaxResVersion.txt", text);
            PressOk();  // "Yes" runs the gate again
            EXPECT_FALSE(Tip().shown);
            EXPECT_TRUE(LoadingShown());
        }
        ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
        EXPECT_FALSE(LoadingShown());
        EXPECT_EQ(Tip().ok, Text("Yes"));
        EXPECT_EQ(Tip().cancel, Text("Quit"));
    }
    EXPECT_EQ(log.Count("EngineLauncherRes: Update Resource Fail"), 3u);
    auto ids = EventIds();
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 6), 3);
    EXPECT_EQ(std::count(ids.begin(), ids.end(), 5), 3);
    // "Quit" quits.
    PressCancel();
    EXPECT_FALSE(Tip().shown);
    EXPECT_TRUE(engine_->QuitRequested());
}

TEST_F(LauncherStepUpdate, FetchFailuresAreUpdateFailures) {
    engine::LogCapture log;
    server().AddFault(Rule(ResPath() + "/MaxResVersion.txt", Fault::NotFound));
    ready& r = StartWith(json::object(), "1.4.2,1020");
    ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnLoadSuitableResVersion Error URL " +
                                                          r.strUpdateURL() + "/MaxResVersion.txt "));
    EXPECT_EQ(server().RequestCount(ResPath() + "/MaxResVersion.txt"), 2u);

    server().ClearFaults();
    server().AddFault(Rule(ListPath(1020), Fault::ServerError));
    PressOk();
    ASSERT_TRUE(
        RunUntil([&] { return server().RequestCount(ListPath(1020)) == 2u && FailureDialogShown(); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnLoadResVersionByStepUpdate Error URL " +
                                                          r.strUpdateURL() + "/1020/ResVersion1020.xml "));
}

TEST_F(LauncherStepUpdate, VersionListsThatGiveNoPackage) {
    ready& r = StartWith(json::object(), "1.4.2,1020");
    struct Case {
        const char* name;
        std::string body;
        std::string line;  // "" for no line of its own
    };
    ASSERT_TRUE(RunUntil([&] { return !r.strUpdateURL().empty(); }));
    const std::string url = r.strUpdateURL() + "/1020/ResVersion1020.xml";
    const Case cases[] = {
        {"root without children", "<Root/>", ""},
        {"no AppName", "<Root><Other/></Root>", ""},
        {"AppName deeper in the tree",
         "<Root><A><AppName><I id=\"1010\" name=\"p\" size=\"1\"/></AppName></A></Root>", ""},
        {"no matching id", List({{"1000", "p.zip", "1"}, {"01010", "p.zip", "1"}}),
         "OnLoadResVersionByStepUpdate Fail By NoMatchVersion Error URL " + url + " "},
        {"not well-formed", "<Root><AppName></Root>", "OnLoadResVersionByStepUpdate "},
        {"nested 30,000 deep", Nested(30000), "OnLoadResVersionByStepUpdate "},
        {"an empty body, which is no body", "", ""},
    };
    bool first = true;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        engine::LogCapture log;
        WriteContent(ListPath(1020), c.body);
        if (!first) PressOk();
        first = false;
        ASSERT_TRUE(RunUntil([&] { return FailureDialogShown() && log.Contains("EngineLauncherRes"); }));
        if (!c.line.empty()) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.line));
        } else {
            EXPECT_FALSE(log.Contains("OnLoadResVersionByStepUpdate"));
        }
    }
}

TEST_F(LauncherStepUpdate, PackageNamesStayInsideTheirFolder) {
    ready& r = StartWith(json::object(), "1.4.2,1020");
    bool first = true;
    for (std::string name : {"../pkg", "a/b.zip", "a\\b.zip", ".", "..", ""}) {
        SCOPED_TRACE(name);
        engine::LogCapture log;
        WriteContent(ListPath(1020), List({{"1010", name, "10"}}));
        if (!first) PressOk();
        first = false;
        ASSERT_TRUE(RunUntil([&] { return FailureDialogShown() && log.Contains("EngineLauncherRes"); }));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "BadPackageName"));
    }
    EXPECT_TRUE(access().m_strResPackageName().empty());
    (void)r;
}

TEST(LauncherPlainFileName, RefusesSeparatorsDotsAndControlCharacters) {
    for (const char* bad : {"", ".", "..", "../a", "a/b", "a\\b", "/abs", "a\tb", "a\nb", "a\x7f"})
        EXPECT_FALSE(launcher::IsPlainFileName(bad)) << bad;
    for (const char* good : {"res_1010_1020.zip", "...", "a..b", "pkg 1.zip", "\xE5\x8C\x85.zip"})
        EXPECT_TRUE(launcher::IsPlainFileName(good)) << good;
}

TEST_F(LauncherStepUpdate, TheFirstMatchingEntryCountsAndItsNameGoesIntoTheAddress) {
    WriteContent(ListPath(1020), List({{"1010", "pkg 1.zip", "10"}, {"1010", "second.zip", "20"}}));
    ready& r = StartWith(json::object(), "1.4.2,1020");
    ASSERT_TRUE(RunUntil([&] { return SizeQuestionShown(); }));
    EXPECT_EQ(access().m_strResPackageName(), "pkg 1.zip");
    EXPECT_EQ(access().m_nResPackageSize(), 10);
    EXPECT_EQ(access().m_strResPackageDataURL(), r.strUpdateURL() + "/1020/pkg%201.zip");
}

TEST_F(LauncherStepUpdate, APackageOfSizeZeroStopsTheFlowWithTheLoadingScreenUp) {
    WriteContent(ListPath(1020), "<Root><AppName><I id=\"1010\" name=\"p.zip\"/></AppName></Root>");
    StartWith(json::object(), "1.4.2,1020");
    ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ListPath(1020)) > 0; }));
    RunFrames(20);
    EXPECT_FALSE(Tip().shown);
    EXPECT_TRUE(LoadingShown());
    EXPECT_FALSE(HandOffReached());
    // The back key still offers quitting.
    sdk().SetFeature("QUIT", false);
    engine_->PressKey(engine::KeyCode::Escape);
    RunFrames(3);
    EXPECT_EQ(Tip().text, Text("QuitGame"));
}

TEST_F(LauncherStepUpdate, AnUpdateVerForAnotherAppVersionFallsBackToTheBuiltInVersion) {
    SetDeviceVersion("1.4.1,1010");
    files::WriteAllText(PersistentPath("Version/res.txt"), "old");
    ready& r = StartWith(json::object(), "1.4.2,1000");
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1000);
    EXPECT_FALSE(files::Exists(PersistentPath("Version")));
}

}  // namespace
