// Package download and unpack: the size question, the streaming download into
// "/Update", the digest check, the native unpacker into "/Version", the
// version re-read, and every failure road.
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <iterator>
#include <set>

#include "engine/log.h"
#include "files/files.h"
#include "settings/settings.h"
#include "stages_fixture.h"

namespace {

using content_server::Fault;
using nlohmann::json;

// Ids of this process's threads.
std::set<std::string> ThreadIds() {
    // Linux lists one entry per thread here, named by its id. The set is sorted, which
    // std::set_difference needs.
    std::set<std::string> ids;
    for (const auto& e : std::filesystem::directory_iterator("/proc/self/task"))
        ids.insert(e.path().filename().string());
    return ids;
}

// The members are public because the case tables hold lambdas that work on the fixture through a
// reference.
class LauncherDownload : public LauncherStagesTest {
  public:
    void SetUp() override {
        LauncherStagesTest::SetUp();
        files::CreateDirectory(PersistentPath("Version"));
        // App version, then resource version. The device starts at 1010 and the server offers
        // 1020, so the normal update is the one package that leads from 1010 to 1020.
        files::WriteAllText(PersistentPath("Version/Update.ver"), "1.4.2,1010");
        ServeConfig("700vivo", {{"code", 0}, {"cfg", json::object()}});
        WriteContent(ResPath() + "/MaxResVersion.txt", "1.4.2,1020");
        // The package brings its own Update.ver. Unpacking it is what moves the device to 1020
        // when the file is read again.
        package_ = MakeZip({{"Update.ver", "1.4.2,1020"}, {"res/", ""}, {"res/a.txt", "new resource"}});
    }
    // Serves the package and a version list describing it (size and digest may be overridden).
    void ServePackage(const std::vector<uint8_t>& bytes, std::optional<int64_t> size = std::nullopt,
                      std::optional<std::string> sha256 = std::string()) {
        // A second call replaces both the package and the list, so a test can serve a good package
        // first and then override it.
        WriteContentBytes(ResPath() + "/1020/pkg.zip", bytes);
        int64_t announced = size.value_or(static_cast<int64_t>(bytes.size()));
        // The digest has three states: the default empty text means the real digest of the bytes,
        // any other text is written as given, and nullopt leaves the attribute out. A damaged
        // package served with the default therefore passes the digest check and fails only in the
        // unpacker.
        std::string digest = sha256 && sha256->empty() ? Sha256Hex(bytes) : sha256.value_or("");
        std::string entry = "<I id=\"1010\" name=\"pkg.zip\" size=\"" + std::to_string(announced) + "\"";
        if (sha256) entry += " sha256=\"" + digest + "\"";
        WriteContent(ResPath() + "/1020/ResVersion1020.xml",
                     "<Root><AppName>" + entry + "/></AppName></Root>");
    }
    bool HandOffReached() const {
        auto ids = EventIds();
        return std::find(ids.begin(), ids.end(), 12) != ids.end();
    }
    // The text is compared too, because the size question and the unpack failure use the same tip.
    bool FailureDialogShown() { return Tip().shown && Tip().text == Text("UpdateResFail"); }
    int Count(int id) const {
        auto ids = EventIds();
        return static_cast<int>(std::count(ids.begin(), ids.end(), id));
    }
    // Reads the file on disk, which can differ from the version the launcher holds in memory.
    std::string VersionFile() const { return files::ReadAllText(PersistentPath("Version/Update.ver")); }
    std::vector<uint8_t> package_;
};

TEST_F(LauncherDownload, OnALocalNetworkThePackageIsFetchedUnpackedAndTheVersionReread) {
    ServePackage(package_);
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1020);
    EXPECT_EQ(VersionFile(), "1.4.2,1020");
    EXPECT_EQ(files::ReadAllText(PersistentPath("Version/res/a.txt")), "new resource");
    // The folder is removed after the unpack, although the launcher still remembers the path of
    // the package in it.
    EXPECT_FALSE(files::Exists(PersistentPath("Update")));
    EXPECT_EQ(access().m_strResPackagePath(), PersistentPath("Update") + "/pkg.zip");
    EXPECT_FALSE(Tip().shown);
    EXPECT_FALSE(LoadingShown());  // hidden at the size step and it stays hidden
    EXPECT_EQ(LabelText("UI Root/LoadingTip"), "");
    EXPECT_EQ(LabelText("UI Root/App"), r.FormatStringByKey("App", {std::string("1.4.2.1020")}));
    // Events 5, 7, 8, 10, 11, 12 in this order.
    std::vector<int> tail;
    // Drops the events of the configuration step; the rest must match as a whole, so a failure
    // event (6 or 9) or a repeated one would show.
    for (int id : EventIds())
        if (id >= 5) tail.push_back(id);
    EXPECT_EQ(tail, (std::vector<int>{5, 7, 8, 10, 11, 12}));
}

TEST_F(LauncherDownload, OnCarrierDataThePlayerIsAskedFirst) {
    engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    ServePackage(package_);
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    // The size is shown in MB with a floor of 0.01, which applies below about 10486 bytes and so
    // to this tiny package.
    float mb = std::max(static_cast<float>(package_.size()) / 1024.0f / 1024.0f, 0.01f);
    EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResSizeTip", {mb}));
    EXPECT_EQ(Tip().ok, Text("Yes"));
    EXPECT_EQ(Tip().cancel, Text("Quit"));
    EXPECT_FALSE(LoadingShown());
    // Event 7 marks the start of the download. It must wait for the answer, and then it comes
    // within the button press, before another frame runs.
    EXPECT_EQ(Count(7), 0);
    PressOk();
    EXPECT_FALSE(Tip().shown);
    EXPECT_EQ(Count(7), 1);
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1020);
}

// Neither event 7 nor a request for the package may appear once the player declines.
TEST_F(LauncherDownload, QuitOnTheSizeQuestionQuitsWithoutDownloading) {
    engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    ServePackage(package_);
    StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    PressCancel();
    EXPECT_TRUE(engine_->QuitRequested());
    EXPECT_EQ(Count(7), 0);
    EXPECT_EQ(server().RequestCount(ResPath() + "/1020/pkg.zip"), 0u);
}

TEST_F(LauncherDownload, SizeQuestionValues) {
    // On this platform the launcher needs no server, so the step can be called directly with
    // chosen sizes.
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    ready& r = StartLauncher();
    RunFrames(3);
    // 3670016 / 1024 / 1024 is exactly 3.5. 5000 bytes would be about 0.005 and is raised to 0.01,
    // and so is a negative size.
    for (auto [size, mb] :
         std::vector<std::pair<int32_t, float>>{{3670016, 3.5f}, {5000, 0.01f}, {-7, 0.01f}}) {
        SCOPED_TRACE(size);
        access().OnNewVersionCheckUpdate(size);
        EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResSizeTip", {mb}));
    }
}

TEST_F(LauncherDownload, DownloadPercentage) {
    SetPlatform(ready::PLATFORM_CODE_GENERAL);
    ready& r = StartLauncher();
    RunFrames(3);
    struct Case {
        int64_t down, all;
        float percent;
    };
    // The value is kept between 0 and 100: 200 of 100 gives 100, and 5 of -10 gives 0. With a
    // total of 0 it is 100 once a byte has arrived and 0 before. The last case needs 64-bit
    // counts: 3 to 4 is 75 percent, but both numbers are 0 in their low 32 bits.
    for (const auto& c : {Case{0, 100, 0}, Case{50, 100, 50}, Case{200, 100, 100}, Case{1, 0, 100},
                          Case{0, 0, 0}, Case{5, -10, 0}, Case{3LL << 32, 4LL << 32, 75}}) {
        SCOPED_TRACE(std::to_string(c.down) + "/" + std::to_string(c.all));
        access().OnNewVersionPointDownSync(c.down, c.all);
        EXPECT_EQ(LabelText("UI Root/LoadingTip"), r.FormatStringByKey("UpdateResDownSync", {c.percent}));
    }
}

TEST_F(LauncherDownload, DownloadFailuresEndInTheUpdateFailureDialog) {
    struct Case {
        const char* name;
        std::function<void(LauncherDownload&)> arrange;
        // Part of the expected error line. The truncated case gives just the common prefix, as its
        // wording is left open.
        std::string line;
    };
    const Case cases[] = {
        {"404",
         [](LauncherDownload& t) {
             t.server().AddFault(Rule(t.ResPath() + "/1020/pkg.zip", Fault::NotFound));
         },
         "OnDownloadPackage Connect Error Not Found "},
        {"empty body", [](LauncherDownload& t) { t.ServePackage({}, 10); },
         "OnDownloadPackage Connect Error File No Exist "},
        {"dropped",
         [](LauncherDownload& t) {
             t.server().AddFault(Rule(t.ResPath() + "/1020/pkg.zip", Fault::DropConnection));
         },
         "OnDownloadPackage Connect Error No Response"},
        {"truncated",
         [](LauncherDownload& t) {
             t.server().AddFault(Rule(t.ResPath() + "/1020/pkg.zip", Fault::TruncatedBody));
         },
         "OnDownloadPackage"},
        {"digest mismatch",
         [](LauncherDownload& t) { t.ServePackage(t.package_, std::nullopt, std::string(64, 'a')); },
         "OnDownloadPackage Digest Mismatch"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Gives each case a fresh device and server. The first TearDown closes the SetUp made by
        // GoogleTest, and the last SetUp is closed by GoogleTest at the end, so the calls stay
        // paired.
        TearDown();
        SetUp();
        engine::LogCapture log;
        ServePackage(package_);
        // Runs after ServePackage so that it can replace the content, and before the start so that
        // the fault is in place for the request.
        c.arrange(*this);
        StartLauncher();
        ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, c.line));
        EXPECT_EQ(Count(6), 1);
        EXPECT_EQ(Count(8), 0);  // nothing was unpacked
        // A failed download must leave the old version usable, both in memory and on disk.
        EXPECT_EQ(launcher().GetResVersion(), 1010);
        EXPECT_EQ(VersionFile(), "1.4.2,1010");
        EXPECT_FALSE(files::Exists(PersistentPath("Version/res/a.txt")));
        EXPECT_FALSE(files::Exists(PersistentPath("Update/pkg.zip")));  // no partial file stays
    }
}

TEST_F(LauncherDownload, YesAfterAFailedDownloadStartsTheUpdateAgainWithAFreshFile) {
    // The fault is limited to one request: the first download breaks off and the second gets the
    // whole file. Were the new bytes added to the old part, the digest would not match.
    server().AddFault(Rule(ResPath() + "/1020/pkg.zip", Fault::TruncatedBody, 1));
    ServePackage(package_);
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1020);
    // The retry begins at the version check, not at the download.
    EXPECT_EQ(server().RequestCount(ResPath() + "/MaxResVersion.txt"), 2u);
}

// The start must clear or finish whatever a killed run left, before it decides whether an update
// is needed. All cases end at the hand-off without a tip.
TEST_F(LauncherDownload, LeftoversOfAnEarlierRunAreClearedAtStart) {
    struct Case {
        const char* name;
        std::function<void(LauncherDownload&)> arrange;
        bool update;         // a package is there to take
        const char* logged;  // "" for no line
        // Set for an install that is completed from disk: it reaches 1020 although no package is
        // downloaded.
        int version = 0;     // the version reached, when not the one the update gives or keeps
    };
    const Case cases[] = {
        {"a package left in /Update, nothing to update",
         [](LauncherDownload& t) {
             // The server offers just the installed 1010, so no download happens and the folder
             // can vanish only through the clean-up at start.
             files::CreateDirectory(t.PersistentPath("Update"));
             files::WriteAllText(t.PersistentPath("Update/old.zip"), "a package of a killed run");
             t.WriteContent(t.ResPath() + "/MaxResVersion.txt", "1.4.2,1010");
         },
         false, ""},
        {"a file where /Update goes",
         [](LauncherDownload& t) { files::WriteAllText(t.PersistentPath("Update"), "in the way"); }, true,
         "ClearUpdateLeftovers removes the file"},
        {"a file where /Version goes",
         [](LauncherDownload& t) {
             files::DeleteDirectory(t.PersistentPath("Version"));
             files::WriteAllText(t.PersistentPath("Version"), "in the way");
             // The built-in version 1000 stands; the list takes it from there.
             t.WriteContent(t.ResPath() + "/1020/ResVersion1020.xml",
                            "<Root><AppName><I id=\"1000\" name=\"pkg.zip\" size=\"5\"/></AppName></Root>");
         },
         true, "ClearUpdateLeftovers removes the file"},
        {"the unpacker's trees of a run killed after its swap, nothing to update",
         [](LauncherDownload& t) {
             // The unpacker's work trees lie beside "/Version", the second with a numbered name;
             // both must go.
             for (const char* tree : {".Version.unpacking", ".Version.unpacking-1"}) {
                 files::CreateDirectory(t.PersistentPath(std::string(tree) + "/android"));
                 files::WriteAllText(t.PersistentPath(std::string(tree) + "/android/old.bin"), "old tree");
             }
             t.WriteContent(t.ResPath() + "/MaxResVersion.txt", "1.4.2,1010");
         },
         false, ""},
        {"an install that a killed run committed: finished at start, before the version is read",
         [](LauncherDownload& t) {
             files::CreateDirectory(t.PersistentPath("Version/.fc-staging/tree/res"));
             files::WriteAllText(t.PersistentPath("Version/.fc-staging/tree/Update.ver"), "1.4.2,1020");
             files::WriteAllText(t.PersistentPath("Version/.fc-staging/tree/res/a.txt"), "new resource");
             // The complete "commit" file decides: the staged tree counts as installed and is
             // moved into place. This must happen before the version is read, as 1010 would
             // otherwise lead to a needless download.
             files::WriteAllText(t.PersistentPath("Version/.fc-staging/commit"), "fc-commit 1\nend\n");
             t.WriteContent(t.ResPath() + "/MaxResVersion.txt", "1.4.2,1020");
         },
         false, "", 1020},
        {"an install that a killed run had not committed: dropped, the update follows",
         [](LauncherDownload& t) {
             files::CreateDirectory(t.PersistentPath("Version/.fc-staging/tree"));
             files::WriteAllText(t.PersistentPath("Version/.fc-staging/tree/Update.ver"), "1.4.2,1020");
             // Only a partial commit file with a cut-off text exists. The staged 1020 must not
             // count, so the version read is 1010 and the normal update follows.
             files::WriteAllText(t.PersistentPath("Version/.fc-staging/commit.part"), "fc-commit 1\nen");
         },
         true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        engine::LogCapture log;
        ServePackage(package_);
        c.arrange(*this);
        ready& r = StartLauncher();
        ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
        // An explicit version goes first; otherwise 1020 after an update and 1010 without one.
        EXPECT_EQ(r.GetResVersion(), c.version ? c.version : c.update ? 1020 : 1010);
        EXPECT_FALSE(files::Exists(PersistentPath("Update")));
        EXPECT_FALSE(files::Exists(PersistentPath("Version/.fc-staging")));
        EXPECT_FALSE(files::Exists(PersistentPath(".Version.unpacking")));
        EXPECT_FALSE(files::Exists(PersistentPath(".Version.unpacking-1")));
        EXPECT_FALSE(Tip().shown);
        // An empty text means that no line is expected, and the log is then not looked at.
        if (*c.logged) {
            EXPECT_TRUE(log.Contains(engine::LogLevel::Warning, c.logged));
        }
        // The version alone could come from Update.ver; this shows that the other staged files
        // arrived as well.
        if (c.version) {
            EXPECT_EQ(files::ReadAllText(PersistentPath("Version/res/a.txt")), "new resource");
        }
    }
}

// The list carries the digest of the new package, so old bytes left in the file would end in the
// failure dialog instead of the hand-off.
TEST_F(LauncherDownload, ALeftoverPackageFileIsDeletedBeforeTheDownload) {
    files::CreateDirectory(PersistentPath("Update"));
    files::WriteAllText(PersistentPath("Update/pkg.zip"), "stale bytes from an interrupted launch");
    ServePackage(package_);
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1020);
}

// Sizes that are one byte off still come with a valid digest, so neither check may compare the
// size. The far larger and the exact size come without one, where nothing but the unpacker judges
// the package.
TEST_F(LauncherDownload, ASizeInTheListThatIsWrongOrNegativeStillApplies) {
    // The size only feeds the question; the package is the server's file.
    const int64_t actual = static_cast<int64_t>(package_.size());
    struct Case {
        const char* name;
        int64_t size;
        bool withDigest;
        bool carrier;  // asked first, answered Yes
    };
    const Case cases[] = {
        {"one byte more", actual + 1, true, false},        {"one byte less", actual - 1, true, false},
        {"stale, far larger", 50'000'000, false, false},   {"negative, asked with 0.01", -5, false, true},
        {"exact, without a digest", actual, false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        if (c.carrier)
            engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
        // The empty text asks ServePackage for the real digest, nullopt for no attribute at all.
        ServePackage(package_, c.size, c.withDigest ? std::optional<std::string>("") : std::nullopt);
        ready& r = StartLauncher();
        if (c.carrier) {
            ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
            EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResSizeTip", {0.01f}));
            PressOk();
        }
        ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
        EXPECT_EQ(r.GetResVersion(), 1020);
        EXPECT_EQ(VersionFile(), "1.4.2,1020");
        EXPECT_EQ(Count(6), 0);
    }
}

// Characters that are legal in a path or query stay as written, and an existing %20 is not escaped
// twice. A blank, "#", braces and bytes beyond ASCII are escaped; a bare "#" would cut the name
// off as a fragment. A "?" starts a query, so the server finds pkg.zip.
TEST_F(LauncherDownload, ThePackageNameIsRequestedAsTheListWritesIt) {
    struct Case {
        std::string name;    // as the version list writes it
        std::string target;  // what reaches the server, under "/1020/"
        std::string file;    // the file the server finds for it
    };
    const Case cases[] = {
        {"a&b.zip", "a&b.zip", "a&b.zip"},
        {"pkg.zip?v=3", "pkg.zip?v=3", "pkg.zip"},
        {"a%20b.zip", "a%20b.zip", "a b.zip"},
        {"a+b=c.zip", "a+b=c.zip", "a+b=c.zip"},
        {"pkg 1.zip", "pkg%201.zip", "pkg 1.zip"},
        {"a#b.zip", "a%23b.zip", "a#b.zip"},
        {"\xE5\x8C\x85{x}.zip", "%E5%8C%85%7Bx%7D.zip", "\xE5\x8C\x85{x}.zip"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // Written by hand instead of through ServePackage, because the file name and the name in
        // the list differ.
        WriteContentBytes(ResPath() + "/1020/" + c.file, package_);
        std::string attr;  // the name written in XML
        // A bare ampersand is not allowed in an XML attribute, so it is written as an entity and
        // the parser gives back the single character.
        for (char ch : c.name) attr += ch == '&' ? std::string("&amp;") : std::string(1, ch);
        WriteContent(ResPath() + "/1020/ResVersion1020.xml",
                     "<Root><AppName><I id=\"1010\" name=\"" + attr + "\" size=\"" +
                         std::to_string(package_.size()) + "\"/></AppName></Root>");
        ready& r = StartLauncher();
        ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
        EXPECT_EQ(r.GetResVersion(), 1020);
        EXPECT_EQ(access().m_strResPackageDataURL(), r.strUpdateURL() + "/1020/" + c.target);
        auto targets = server().RequestTargets();
        // The target as the server received it is checked too, since the client could still change
        // the URL on the way.
        EXPECT_NE(std::find(targets.begin(), targets.end(), ResPath() + "/1020/" + c.target), targets.end());
    }
}

TEST_F(LauncherDownload, WithoutADigestInTheListTheDownloadStartsNoThread) {
    // The question stops the flow just before the download, which gives a steady moment to note
    // the threads that already run.
    engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    ServePackage(package_, std::nullopt, std::nullopt);
    // The delay keeps the download open long enough to look at the threads during it.
    server().AddFault(Rule(ResPath() + "/1020/pkg.zip", Fault::Delay, 1, 1.0));
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    const auto before = ThreadIds();
    PressOk();
    // While the server holds the answer back, the download is under way.
    ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/1020/pkg.zip") > 0; }));
    RunFrames(3);
    const auto during = ThreadIds();
    std::vector<std::string> started;
    // Keeps the ids that are new since the question; threads that ended in between do not matter.
    std::set_difference(during.begin(), during.end(), before.begin(), before.end(),
                        std::back_inserter(started));
    EXPECT_TRUE(started.empty()) << started.size() << " thread(s) started";
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1020);
}

// The clean-up belongs to the start and is not repeated on a retry. That is why a file at
// "/Update" is removed in the leftovers test but makes the retry fail here.
TEST_F(LauncherDownload, FileSystemErrorsEndInTheUpdateFailureDialog) {
    engine::LogCapture log;
    engine_->Device().reachability = engine::NetworkReachability::ReachableViaCarrierDataNetwork;
    ServePackage(package_);
    StartLauncher();
    // Past the start's clean-up, a folder takes the place of the package file:
    // it cannot be deleted as a file.
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    files::CreateDirectory(PersistentPath("Update/pkg.zip"));
    // With a file inside, the folder cannot be removed as an empty one either.
    files::WriteAllText(PersistentPath("Update/pkg.zip/keep"), "x");
    // The second try below starts the whole update again; on the local network it goes to the
    // download without another question.
    engine_->Device().reachability = engine::NetworkReachability::ReachableViaLocalAreaNetwork;
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnDownloadPackage File Error"));

    // A file where the folder "/Update" goes.
    files::DeleteDirectory(PersistentPath("Update"));
    files::WriteAllText(PersistentPath("Update"), "not a folder");
    // The first failure wrote the same line. Without clearing, the wait below could not tell the
    // second failure from it.
    log.Clear();
    PressOk();
    ASSERT_TRUE(
        RunUntil([&] { return FailureDialogShown() && log.Contains("OnDownloadPackage File Error"); }));
}

TEST_F(LauncherDownload, AWriteThatFailsMidwayEndsInTheUpdateFailureDialog) {
    engine::LogCapture log;
    ServePackage(package_);
    // The delay leaves time to swap the folder for a file between the request and the first bytes.
    server().AddFault(Rule(ResPath() + "/1020/pkg.zip", Fault::Delay, 1, 1.0));
    StartLauncher();
    // Once the request is out, the folder becomes a file: every write fails.
    ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/1020/pkg.zip") > 0; }));
    files::DeleteDirectory(PersistentPath("Update"));
    files::WriteAllText(PersistentPath("Update"), "in the way");
    ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnDownloadPackage File Error"));
    // Event 8 would mean that the package was taken as complete.
    EXPECT_EQ(Count(8), 0);
}

// This error comes after the download but before the unpacker, so it shows the general update
// failure (event 6) and not the dialog with an unpacker code (event 9).
TEST_F(LauncherDownload, AFolderForTheUnpackThatCannotBeMadeEndsInTheUpdateFailureDialog) {
    engine::LogCapture log;
    ServePackage(package_);
    server().AddFault(Rule(ResPath() + "/1020/pkg.zip", Fault::Delay, 1, 1.0));
    StartLauncher();
    // While the package downloads, a file takes the place of "/Version".
    ASSERT_TRUE(RunUntil([&] { return server().RequestCount(ResPath() + "/1020/pkg.zip") > 0; }));
    files::DeleteDirectory(PersistentPath("Version"));
    files::WriteAllText(PersistentPath("Version"), "in the way");
    ASSERT_TRUE(RunUntil([&] { return FailureDialogShown(); }));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnUnCompressPackage File Error"));
    EXPECT_EQ(Count(8), 1);  // downloaded
    EXPECT_EQ(Count(9), 0);  // the unpacker never ran
    EXPECT_EQ(Count(6), 1);
    // The progress text must not stay on the screen behind the dialog.
    EXPECT_EQ(LabelText("UI Root/LoadingTip"), "");
    // The version in memory stays at 1010 although the file it was read from is gone.
    EXPECT_EQ(launcher().GetResVersion(), 1010);
}

TEST_F(LauncherDownload, UnpackFailuresShowTheirCode) {
    struct Case {
        const char* name;
        std::function<void(LauncherDownload&)> arrange;
        int32_t code;
    };
    const Case cases[] = {
        {"damaged package", [](LauncherDownload& t) { t.ServePackage(std::vector<uint8_t>(64, 0x42)); }, -3},
        {"zip slip",
         [](LauncherDownload& t) {
             // The first entry points out of the target folder. The package is refused as a whole,
             // so the valid Update.ver beside it must not be installed either.
             t.ServePackage(MakeZip({{"../evil.txt", "x"}, {"Update.ver", "1.4.2,1020"}}));
         },
         -4},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        engine::LogCapture log;
        c.arrange(*this);
        ready& r = StartLauncher();
        ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
        EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResCompressFail", {c.code}));
        EXPECT_EQ(Tip().ok, Text("Yes"));
        EXPECT_EQ(Tip().cancel, Text("Quit"));
        EXPECT_TRUE(
            log.Contains(engine::LogLevel::Error,
                         "EngineLauncherRes: Compress Resource Fail By Code " + std::to_string(c.code)));
        auto events = Events();
        ASSERT_FALSE(events.empty());
        // Unpack failures are reported as event 9 with the unpacker's code as text, while download
        // failures use event 6.
        EXPECT_EQ(events.back().id, 9);
        EXPECT_EQ(events.back().failCode, std::to_string(c.code));
        EXPECT_FALSE(files::Exists(PersistentPath("Update")));
        EXPECT_EQ(VersionFile(), "1.4.2,1010");
        EXPECT_FALSE(files::Exists(tmp_ / "evil.txt"));
        // From "/Version" the path "../evil.txt" would lead here.
        EXPECT_FALSE(files::Exists(PersistentPath("evil.txt")));
        EXPECT_EQ(r.GetResVersion(), 1010);
        // "Quit" quits.
        PressCancel();
        EXPECT_TRUE(engine_->QuitRequested());
    }
}

TEST_F(LauncherDownload, AnUpdateFolderThatCannotBeRemovedLeavesTheUnpackResultAsItIs) {
    struct Case {
        const char* name;
        std::vector<uint8_t> package;
        bool good;
    };
    // The table holds a copy of package_, so the SetUp in the loop, which rebuilds the member,
    // does not touch the cases.
    const Case cases[] = {
        {"good unpack", package_, true},
        {"failed unpack", std::vector<uint8_t>(64, 0x42), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        engine::LogCapture log;
        ServePackage(c.package);
        ready& r = StartLauncher();
        // Event 8 starts the unpack routine; its next frame runs the unpacker,
        // the one after removes "/Update". In between, a file takes its place.
        ASSERT_TRUE(RunUntil([&] { return Count(8) == 1; }));
        RunFrames(1);
        // Confirms that the frame in between was hit: the unpacker has run, as the version file
        // shows, but the folder is not removed yet.
        ASSERT_TRUE(files::DirectoryExists(PersistentPath("Update")));
        EXPECT_EQ(VersionFile(), c.good ? "1.4.2,1020" : "1.4.2,1010");
        files::DeleteDirectory(PersistentPath("Update"));
        files::WriteAllText(PersistentPath("Update"), "in the way");
        // A good unpack stays good: the failed removal is only logged, and the flow goes on to
        // event 10 and the hand-off.
        if (c.good) {
            ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
            EXPECT_EQ(r.GetResVersion(), 1020);
            EXPECT_EQ(Count(10), 1);
            EXPECT_FALSE(Tip().shown);
        } else {
            ASSERT_TRUE(RunUntil([&] { return Count(9) == 1; }));
            // The exact code is left open. What counts is that it is negative, so an unpacker
            // result, and that the dialog shows the same one.
            const auto failCode = Events().back().failCode;
            ASSERT_TRUE(failCode.has_value());
            const int32_t code = std::stoi(*failCode);
            EXPECT_LT(code, 0);
            EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResCompressFail", {code}));
            EXPECT_EQ(r.GetResVersion(), 1010);
        }
        EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnUnCompressPackage Remove Error"));
        // The removal error must not turn into an update failure of its own.
        EXPECT_EQ(Count(6), 0);
    }
}

TEST_F(LauncherDownload, AnUnpackerThatCannotBeLoadedKeepsThePresetCode) {
    // The unpacker's entry is resolved once per process.
    if (void* h = dlopen(FC_LIBRARY, RTLD_NOW | RTLD_NOLOAD)) {
        dlclose(h);
        GTEST_SKIP() << "the unpacker was already loaded in this process";
    }
    engine::LogCapture log;
    ServePackage(package_);
    // Must be set before the entry is first looked up; once that is done, a wrong path has no
    // effect, hence the skip above.
    settings::Settings::Instance().Set("launcher.fc_library", (tmp_ / "missing/libfc.so").string());
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    // No unpacker ran to give a result, so the code is still the -99 set beforehand. It takes the
    // same dialog and event as a real unpack failure, and the download folder is removed as well.
    EXPECT_EQ(Tip().text, r.FormatStringByKey("UpdateResCompressFail", {-99}));
    EXPECT_TRUE(log.Contains(engine::LogLevel::Error, "OnUnCompressPackage :"));
    EXPECT_TRUE(
        log.Contains(engine::LogLevel::Error, "EngineLauncherRes: Compress Resource Fail By Code -99"));
    EXPECT_EQ(Events().back().failCode, "-99");
    EXPECT_FALSE(files::Exists(PersistentPath("Update")));
    EXPECT_EQ(VersionFile(), "1.4.2,1010");
}

TEST_F(LauncherDownload, YesAfterAnUnpackFailureDownloadsAgain) {
    ServePackage(std::vector<uint8_t>(64, 0x42));
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return Tip().shown; }));
    // Replaces the package and its digest while the dialog is open. The retry must read the list
    // again, or the good package would be compared with the digest of the damaged one.
    ServePackage(package_);
    PressOk();
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1020);
    EXPECT_EQ(server().RequestCount(ResPath() + "/1020/pkg.zip"), 2u);
}

// The package unpacks well (event 10), but its Update.ver names app 9.9.9 while the app is 1.4.2.
// The re-read then deletes "/Version" and falls back to 1000, not to the 1010 installed before,
// and the flow still reaches the hand-off.
TEST_F(LauncherDownload, AnUnpackForAnotherAppVersionFallsBackToTheBuiltInVersion) {
    ServePackage(MakeZip({{"Update.ver", "9.9.9,1020"}, {"res/a.txt", "x"}}));
    ready& r = StartLauncher();
    ASSERT_TRUE(RunUntil([&] { return HandOffReached(); }));
    EXPECT_EQ(r.GetResVersion(), 1000);
    EXPECT_FALSE(files::Exists(PersistentPath("Version")));
    EXPECT_EQ(Count(10), 1);
}

}  // namespace
