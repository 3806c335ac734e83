// The packaging tool's output, read back the way the launcher and the player use it:
// the app package through the packaged-file reader, packages through the unpacker,
// the game code through the descrambler and the code loader.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/wait.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "codeload/code_format.h"
#include "codeload/loader.h"
#include "content_builder.h"
#include "engine/engine.h"
#include "fc.h"
#include "packaged/app_file_reader.h"
#include "settings/settings.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

std::string Text(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::vector<std::uint8_t> Bytes(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::map<std::string, std::string> Tree(const fs::path& root) {
    std::map<std::string, std::string> t;
    for (const auto& e : fs::recursive_directory_iterator(root))
        if (e.is_regular_file()) t[fs::relative(e.path(), root).generic_string()] = Text(e.path());
    return t;
}

const char* kSource = SAMPLE_CONTENT_SOURCE;

class SampleContentTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "sample_content_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        settings::Settings::Instance().Reset();
        packaged::AppFileReader::ResetForTesting();
        opt_.source = kSource;
        opt_.module = SAMPLE_GAME_MODULE;
        opt_.module_update = SAMPLE_GAME_MODULE_V2;
        opt_.out = dir_ / "content";
    }
    void TearDown() override {
        packaged::AppFileReader::ResetForTesting();
        settings::Settings::Instance().Reset();
        ::unsetenv("DUNMOSS_SAMPLE_RELOGIN");
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }
    fs::path Server() const { return opt_.out / "server"; }
    fs::path ResBase() const { return Server() / "Res" / "android" / "1.0.0"; }

    fs::path dir_;
    samples::BuildOptions opt_;
};

}  // namespace

TEST_F(SampleContentTest, VersionListsNameEveryPackageWithItsSizeAndDigest) {
    auto r = samples::BuildContent(opt_);
    EXPECT_EQ(r.res_versions, (std::vector<int>{1010, 1020, 1030}));
    EXPECT_EQ(Text(ResBase() / "MaxResVersion.txt"), "1.0.0,1030");

    auto index = json::parse(Text(opt_.out / "content.json"));
    EXPECT_EQ(index["packages"].size(), 6u);  // 1 + 2 + 3
    for (int n : {1010, 1020, 1030}) {
        SCOPED_TRACE(n);
        pugi::xml_document doc;
        auto xml = ResBase() / std::to_string(n) / ("ResVersion" + std::to_string(n) + ".xml");
        ASSERT_TRUE(doc.load_file(xml.c_str()));
        auto app = doc.document_element().child("AppName");
        ASSERT_TRUE(app);
        std::vector<std::string> ids;
        for (auto pkg : app.children()) {
            ids.push_back(pkg.attribute("id").value());
            auto file = ResBase() / std::to_string(n) / pkg.attribute("name").value();
            auto data = Bytes(file);
            EXPECT_EQ(std::to_string(data.size()), pkg.attribute("size").value());
            EXPECT_EQ(samples::Sha256Hex(data), pkg.attribute("sha256").value());
        }
        std::vector<std::string> want = {"1000"};
        for (int v : {1010, 1020})
            if (v < n) want.push_back(std::to_string(v));
        EXPECT_EQ(ids, want);
    }
}

TEST_F(SampleContentTest, PackagesUnpackToTheirVersionWithTheFilesOfEveryStep) {
    samples::BuildContent(opt_);
    auto unpack = [&](const std::string& rel) {
        auto dest = dir_ / ("dest_" + fs::path(rel).stem().string()) / "Version";
        EXPECT_EQ(TOOLUnCompress((ResBase() / rel).c_str(), dest.c_str()), FC_OK) << rel;
        return Tree(dest);
    };
    auto src = fs::path(kSource) / "res";
    auto step = unpack("1020/res_1010_1020.zip");
    EXPECT_EQ(step, (std::map<std::string, std::string>{
                        {"Update.ver", "1.0.0,1020"},
                        {"android/lang/en.txt", Text(src / "1020/android/lang/en.txt")},
                        {"android/maps/ashen_vale.txt", Text(src / "1020/android/maps/ashen_vale.txt")}}));
    auto full = unpack("1020/res_1000_1020.zip");
    EXPECT_EQ(full.size(), 4u);
    EXPECT_EQ(full["android/ui/main_atlas.txt"], Text(src / "1010/android/ui/main_atlas.txt"));
    EXPECT_EQ(full["android/lang/en.txt"], Text(src / "1020/android/lang/en.txt"));

    // The step to 1030 brings the later build of the game code.
    auto code = unpack("1030/res_1020_1030.zip");
    EXPECT_EQ(code["Update.ver"], "1.0.0,1030");
    ASSERT_TRUE(code.count("android/clr/eg1.bin"));
    ASSERT_TRUE(code.count("android/clr/tp1.bin"));
    std::vector<std::uint8_t> eg1(code["android/clr/eg1.bin"].begin(), code["android/clr/eg1.bin"].end());
    codeformat::Scramble(eg1, codeformat::ScrambleParams::Defaults());
    EXPECT_EQ(eg1, Bytes(SAMPLE_GAME_MODULE_V2));
}

TEST_F(SampleContentTest, TheAppPackageCarriesTheGameCodeTheLauncherLoads) {
    samples::BuildContent(opt_);
    EXPECT_EQ(Text(opt_.out / "app" / "ResVersion.txt"), "ResVersion=1000\n");
    packaged::AppFileReader::SetPackage(opt_.out / "app" / "base.apk");
    packaged::AppFileReader::Init();
    auto tp1 = packaged::AppFileReader::ReadAllBytes("android/clr/tp1.bin");
    auto eg1 = packaged::AppFileReader::ReadAllBytes("android/clr/eg1.bin");
    ASSERT_TRUE(tp1 && eg1);
    EXPECT_EQ(*packaged::AppFileReader::ReadAllBytes("android/lang/en.txt"),
              Bytes(fs::path(kSource) / "builtin/android/lang/en.txt"));
    EXPECT_EQ(Bytes(Server() / "StreamingAssets/android/clr/eg1.bin"), *eg1);

    // The metadata pack: one length-prefixed image per file of metadata/, in name order.
    std::vector<std::string> images;
    for (std::size_t pos = 0; pos + 4 <= tp1->size();) {
        std::uint32_t n =
            (*tp1)[pos] | (*tp1)[pos + 1] << 8 | (*tp1)[pos + 2] << 16 | std::uint32_t((*tp1)[pos + 3]) << 24;
        images.emplace_back(tp1->begin() + static_cast<long>(pos + 4),
                            tp1->begin() + static_cast<long>(pos + 4 + n));
        pos += 4 + n;
    }
    ASSERT_EQ(images.size(), 3u);
    EXPECT_EQ(images[0], Text(fs::path(kSource) / "metadata/01_corlib.meta.txt"));

    // Scrambled, the file is no module; descrambled, it is the game.
    EXPECT_THROW(codeload::Loader::LoadFromBytes(*eg1), codeload::LoadError);
    codeformat::Scramble(*eg1, codeformat::ScrambleParams::FromSettings());
    EXPECT_EQ(*eg1, Bytes(SAMPLE_GAME_MODULE));

    engine::Engine e(engine::EngineConfig{dir_ / "assets", dir_ / "data"});
    engine::LogCapture log;
    const auto& m = codeload::Loader::LoadFromBytes(*eg1);
    EXPECT_NE(m.Name().find("EngineGame"), std::string::npos);
    const auto* gm = m.FindType("GameManager");
    ASSERT_NE(gm, nullptr);
    using codeload::ParamType;
    const auto* create =
        gm->FindMethod("CreateNew", {ParamType::Int, ParamType::Int, ParamType::String, ParamType::String});
    ASSERT_NE(create, nullptr);
    create->Invoke({1030, 701, std::string("a,b,\"c\""), std::string("1;Ashen Vale")});
    EXPECT_TRUE(log.Contains(
        "[EngineGame] GameManager.CreateNew(1030, 701, \"a,b,\"c\"\", \"1;Ashen Vale\") build 1, call 1"));
    auto marker = json::parse(Text(dir_ / "data" / "EngineGame" / "CreateNew.jsonl"));
    EXPECT_EQ(marker["resVersion"], 1030);
    EXPECT_EQ(marker["fullPlatformCode"], 701);
    EXPECT_EQ(marker["url"], "a,b,\"c\"");
    EXPECT_EQ(marker["server"], "1;Ashen Vale");
    EXPECT_EQ(marker["build"], 1);
    EXPECT_EQ(marker["call"], 1);
    // A text with line breaks stays on one line.
    create->Invoke({1030, 701, std::string("a,Could not load.\nPlease retry.\r\\"), std::string("s")});
    EXPECT_TRUE(
        log.Contains("GameManager.CreateNew(1030, 701, \"a,Could not load.\\nPlease retry.\\r\\\\\", \"s\") "
                     "build 1, call 2"));
}

TEST_F(SampleContentTest, TheGameAsksForTheReLoginPassesItIsTold) {
    ::setenv("DUNMOSS_SAMPLE_RELOGIN", "1", 1);
    engine::Engine e(engine::EngineConfig{dir_ / "assets", dir_ / "data"});
    int ready_loads = 0;
    e.RegisterScene("ready", [&](engine::Engine&) { ++ready_loads; });
    const auto& m = codeload::Loader::LoadFromBytes(Bytes(SAMPLE_GAME_MODULE));
    using codeload::ParamType;
    const auto* create =
        m.FindType("GameManager")
            ->FindMethod("CreateNew", {ParamType::Int, ParamType::Int, ParamType::String, ParamType::String});
    create->Invoke({1000, 0, std::string(), std::string()});
    e.Step(1.0 / 60);
    EXPECT_EQ(ready_loads, 1);
    create->Invoke({1000, 0, std::string(), std::string()});
    e.Step(1.0 / 60);
    EXPECT_EQ(ready_loads, 1);  // one pass asked for, one made
    m.FindType("GameManager")->FindMethod("ReLogin", {})->Invoke({});
    e.Step(1.0 / 60);
    EXPECT_EQ(ready_loads, 2);
}

TEST_F(SampleContentTest, TheOddModulesAreOddInTheirOwnWay) {
    using codeload::ParamType;
    const std::vector<ParamType> sig = {ParamType::Int, ParamType::Int, ParamType::String, ParamType::String};
    const auto& other = codeload::Loader::LoadFromBytes(Bytes(SAMPLE_GAME_OTHERNAME));
    EXPECT_EQ(other.Name().find("EngineGame"), std::string::npos);
    EXPECT_NE(other.FindType("GameManager")->FindMethod("CreateNew", sig), nullptr);
    const auto& notype = codeload::Loader::LoadFromBytes(Bytes(SAMPLE_GAME_NOTYPE));
    EXPECT_NE(notype.Name().find("EngineGame"), std::string::npos);
    EXPECT_EQ(notype.FindType("GameManager"), nullptr);
    const auto& othersig = codeload::Loader::LoadFromBytes(Bytes(SAMPLE_GAME_OTHERSIGNATURE));
    EXPECT_EQ(othersig.FindType("GameManager")->FindMethod("CreateNew", sig), nullptr);
}

TEST_F(SampleContentTest, ConfigurationsAreJsonAndTakeTheContentBase) {
    opt_.base_url = "https://127.0.0.1:8443";
    samples::BuildContent(opt_);
    for (const char* name : {"500", "700", "700android", "700vivo", "800"}) {
        SCOPED_TRACE(name);
        auto cfg = json::parse(Text(Server() / "clientCfg" / name));
        EXPECT_EQ(cfg["code"], 0);
        ASSERT_TRUE(cfg["cfg"].is_object());
        for (const auto& [k, v] : cfg["cfg"].items()) EXPECT_TRUE(v.is_string()) << k;
        EXPECT_EQ(cfg["cfg"]["AppStoreURL"], "https://127.0.0.1:8443/appstore.json");
    }
    auto store = json::parse(Text(Server() / "appstore.json"));
    ASSERT_TRUE(store["PlatformInfo_update"].is_array());
    EXPECT_EQ(store["PlatformInfo_update"][2]["UpdateData"], "https://127.0.0.1:8443/download/dunmoss.apk");
}

TEST_F(SampleContentTest, SettingsChangeTheScramblingOnBothSides) {
    settings::Settings::Instance().Set("game_code.key_head", 1);
    settings::Settings::Instance().Set("game_code.key", 2);
    samples::BuildContent(opt_);
    auto eg1 = Bytes(Server() / "StreamingAssets/android/clr/eg1.bin");
    auto with_defaults = eg1;
    codeformat::Scramble(with_defaults, codeformat::ScrambleParams::Defaults());
    EXPECT_NE(with_defaults, Bytes(SAMPLE_GAME_MODULE));
    codeformat::Scramble(eg1, codeformat::ScrambleParams::FromSettings());
    EXPECT_EQ(eg1, Bytes(SAMPLE_GAME_MODULE));
}

TEST_F(SampleContentTest, OutputFolderIsClearedOnlyWhenItIsOurs) {
    samples::BuildContent(opt_);
    std::ofstream(opt_.out / "server" / "stale.txt") << "left from before";
    samples::BuildContent(opt_);  // ours: cleared and made again
    EXPECT_FALSE(fs::exists(opt_.out / "server" / "stale.txt"));

    opt_.out = dir_ / "someone_elses";
    fs::create_directories(opt_.out);
    std::ofstream(opt_.out / "precious.txt") << "keep";
    EXPECT_THROW(samples::BuildContent(opt_), std::runtime_error);
    EXPECT_EQ(Text(opt_.out / "precious.txt"), "keep");
}

TEST_F(SampleContentTest, BadSourcesAreReported) {
    auto src = dir_ / "src";
    fs::create_directories(src);
    opt_.source = src;
    std::ofstream(src / "pack.json") << R"({"res_versions":[1010],"package_name":"../{to}.zip"})";
    EXPECT_THROW(samples::BuildContent(opt_), std::runtime_error);
    std::ofstream(src / "pack.json") << R"({"res_versions":[900]})";
    EXPECT_THROW(samples::BuildContent(opt_), std::runtime_error);
    std::ofstream(src / "pack.json") << "not json";
    EXPECT_THROW(samples::BuildContent(opt_), std::runtime_error);
    std::ofstream(src / "pack.json") << R"({"res_versions":[1010]})";
    opt_.module = src / "pack.json";  // not a shared object
    EXPECT_THROW(samples::BuildContent(opt_), std::runtime_error);
}

TEST(PackTool, CommandLine) {
    auto run = [](const std::string& args) {
        int status = std::system((std::string(DUNMOSS_PACK) + " " + args + " >/dev/null 2>&1").c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    std::string tmpl = (fs::temp_directory_path() / "pack_cli_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    fs::path dir = tmpl;
    EXPECT_EQ(run("--help"), 0);
    EXPECT_EQ(run(""), 2);
    EXPECT_EQ(run("frobnicate"), 2);
    EXPECT_EQ(run("build --source " + std::string(kSource)), 2);
    EXPECT_EQ(run("build --bogus"), 1);
    auto so = std::string(SAMPLE_GAME_MODULE);
    EXPECT_EQ(run("scramble " + so + " " + (dir / "eg1.bin").string()), 0);
    EXPECT_EQ(run("scramble " + (dir / "eg1.bin").string() + " " + (dir / "back.so").string()), 0);
    EXPECT_EQ(Bytes(dir / "back.so"), Bytes(so));
    EXPECT_NE(Bytes(dir / "eg1.bin"), Bytes(so));
    std::ofstream(dir / "a.img") << "abc";
    EXPECT_EQ(run("metapack " + (dir / "tp1.bin").string() + " " + (dir / "a.img").string()), 0);
    EXPECT_EQ(Text(dir / "tp1.bin"), std::string("\x03\0\0\0abc", 7));
    EXPECT_EQ(
        run("build --source " + std::string(kSource) + " --module " + so + " --out " + (dir / "c").string()),
        0);
    EXPECT_TRUE(fs::exists(dir / "c" / "content.json"));
    EXPECT_EQ(run("build --source " + std::string(kSource) + " --module " + so + " --out " + dir.string()),
              1);
    fs::remove_all(dir);
}
