#include "codeload/loader.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <fstream>
#include <iterator>

#include "codeload/load_probe.h"
#include "codeload_fixture.h"
#include "engine/engine.h"

namespace fs = std::filesystem;
using namespace codeload;
using codeload_test::ReadFile;

namespace {

const Method& MustFind(const Module& m, const char* type, const char* method, std::vector<ParamType> params) {
    const Type* t = m.FindType(type);
    if (!t) throw std::runtime_error(std::string("no type ") + type);
    const Method* f = t->FindMethod(method, params);
    if (!f) throw std::runtime_error(std::string("no method ") + method);
    return *f;
}

class LoaderTest : public codeload_test::EngineFolderTest<> {
  protected:
    void SetUp() override {
        EngineFolderTest::SetUp();
        alpha_ = ReadFile(TEST_MODULE_ALPHA);
        ASSERT_GT(alpha_.size(), 1000u);
    }
    std::vector<std::uint8_t> alpha_;
};

}  // namespace

TEST_F(LoaderTest, LoadsModuleFromBytesAndInvokesStaticMethods) {
    engine::LogCapture log;
    const Module& m = Loader::LoadFromBytes(alpha_);
    EXPECT_EQ(m.Name(), "Tests.AlphaModule");
    EXPECT_EQ(m.ImageSize(), alpha_.size());
    ASSERT_EQ(m.Types().size(), 2u);
    EXPECT_TRUE(log.Contains("attached"));

    MustFind(m, "Calc", "Add", {ParamType::Int, ParamType::Int}).Invoke({2, 3});
    EXPECT_TRUE(log.Contains("Add=5 calls=1"));
    // Overloads are told apart by their parameter types.
    MustFind(m, "Calc", "Echo", {ParamType::Int}).Invoke({42});
    MustFind(m, "Calc", "Echo", {ParamType::String}).Invoke({std::string("a,b;c")});
    EXPECT_TRUE(log.Contains("Echo(int)=42"));
    EXPECT_TRUE(log.Contains("Echo(string)=a,b;c len=5"));

    EXPECT_EQ(m.FindType("GameManager"), nullptr);
    EXPECT_EQ(m.FindType("calc"), nullptr);
    EXPECT_EQ(m.FindType("Calc")->FindMethod("Add", {ParamType::Int}), nullptr);
    EXPECT_EQ(m.FindType("Calc")->FindMethod("Add", {ParamType::Int, ParamType::String}), nullptr);
    EXPECT_EQ(m.FindType("Calc")->FindMethod("Sub", {}), nullptr);
}

TEST_F(LoaderTest, ArgumentsMustFitTheParameters) {
    const Module& m = Loader::LoadFromBytes(alpha_);
    const Method& add = MustFind(m, "Calc", "Add", {ParamType::Int, ParamType::Int});
    EXPECT_THROW(add.Invoke({1}), InvokeError);
    EXPECT_THROW(add.Invoke({1, 2, 3}), InvokeError);
    EXPECT_THROW(add.Invoke({1, std::string("2")}), InvokeError);
    const Method& echo = MustFind(m, "Calc", "Echo", {ParamType::String});
    EXPECT_THROW(echo.Invoke({5}), InvokeError);
}

TEST_F(LoaderTest, ErrorsOfAMethodAreRaised) {
    const Module& m = Loader::LoadFromBytes(alpha_);
    try {
        MustFind(m, "Calc", "Fail", {ParamType::String}).Invoke({std::string("game says no")});
        FAIL();
    } catch (const InvokeError& e) {
        EXPECT_NE(std::string(e.what()).find("game says no"), std::string::npos);
    }
    try {
        MustFind(m, "Calc", "FailSilently", {}).Invoke({});
        FAIL();
    } catch (const InvokeError& e) {
        EXPECT_NE(std::string(e.what()).find("7"), std::string::npos);
    }
}

TEST_F(LoaderTest, RegistryListsModulesInLoadOrderAndFindsThemByName) {
    auto before = Loader::LoadedModules().size();
    const Module& a = Loader::LoadFromBytes(alpha_);
    const Module& b = Loader::LoadFromBytes(alpha_);  // a second, separate copy
    auto all = Loader::LoadedModules();
    ASSERT_EQ(all.size(), before + 2);
    EXPECT_EQ(all[before], &a);
    EXPECT_EQ(all[before + 1], &b);
    EXPECT_NE(&a, &b);
    EXPECT_EQ(Loader::FindLoadedModule("AlphaModule"), all[before == 0 ? 0 : 0]);
    EXPECT_EQ(Loader::FindLoadedModule("Tests."), all[0]);
    EXPECT_EQ(Loader::FindLoadedModule("alphamodule"), nullptr);  // ordinal
    EXPECT_EQ(Loader::FindLoadedModule("EngineGame"), nullptr);

    // Each copy keeps its own state.
    engine::LogCapture log;
    MustFind(a, "Calc", "Add", {ParamType::Int, ParamType::Int}).Invoke({1, 1});
    MustFind(a, "Calc", "Add", {ParamType::Int, ParamType::Int}).Invoke({1, 1});
    MustFind(b, "Calc", "Add", {ParamType::Int, ParamType::Int}).Invoke({1, 1});
    EXPECT_EQ(log.Count("calls=1"), 2u);
    EXPECT_EQ(log.Count("calls=2"), 1u);
}

TEST_F(LoaderTest, BytesThatAreNoModuleFailCleanly) {
    auto before = Loader::LoadedModules().size();
    std::vector<std::uint8_t> half(alpha_.begin(), alpha_.begin() + static_cast<long>(alpha_.size() / 2));
    std::vector<std::uint8_t> header_only(alpha_.begin(), alpha_.begin() + 64);
    std::vector<std::uint8_t> flipped = alpha_;
    for (std::size_t i = 16; i < 64; ++i) flipped[i] ^= 0x5A;  // ELF magic kept, header garbled
    std::vector<std::vector<std::uint8_t>> cases = {
        {},
        {0x7f, 'E', 'L', 'F'},
        std::vector<std::uint8_t>(4096, 0xAB),
        half,
        std::vector<std::uint8_t>(alpha_.begin(), alpha_.end() - 1),
        header_only,
        flipped,
        ReadFile(TEST_MODULE_NOMANIFEST),
        ReadFile(TEST_MODULE_BADABI),
    };
    for (std::size_t i = 0; i < cases.size(); ++i)
        EXPECT_THROW(Loader::LoadFromBytes(cases[i]), LoadError) << "case " << i;
    EXPECT_EQ(Loader::LoadedModules().size(), before);
    // The check alone refuses the damaged images and passes a whole one, loading nothing.
    for (std::size_t i : {0, 1, 2, 3, 4, 5})
        EXPECT_THROW(Loader::CheckImage(cases[i]), LoadError) << "case " << i;
    EXPECT_NO_THROW(Loader::CheckImage(alpha_));
    EXPECT_EQ(Loader::LoadedModules().size(), before);
}

TEST_F(LoaderTest, ARejectedImageNeverStandsInForALaterOne) {
    // The dynamic loader knows a module by its path; a rejected image whose memfd
    // number came free must not be handed back for the next image.
    auto nomanifest = ReadFile(TEST_MODULE_NOMANIFEST);
    for (int round = 0; round < 5; ++round) {
        EXPECT_THROW(Loader::LoadFromBytes(nomanifest), LoadError);
        const Module& m = Loader::LoadFromBytes(alpha_);
        EXPECT_EQ(m.Name(), "Tests.AlphaModule");
        EXPECT_NE(m.FindType("Calc"), nullptr);
    }
}

TEST_F(LoaderTest, AnImageThatEndsTheLoadingProcessIsRefusedAndThisProcessGoesOn) {
    // Each passes the check: only loading it shows what it does. The system's
    // loader ends a process like these do (an exit of status 127 with its
    // message, a fault) or never returns; the reason says which.
    struct Case {
        const char* path;
        std::string reason;
    } cases[] = {
        {TEST_MODULE_EXITS, "exit status 127): Inconsistency detected while loading: test module"},
        // A fault: the signal, or the exit status of a sanitizer that caught it.
        {TEST_MODULE_FAULTS, "the image ends the process that loads it ("},
        {TEST_MODULE_HANGS, "did not finish loading within 5 seconds"},
    };
    const auto before = Loader::LoadedModules().size();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        const auto image = ReadFile(c.path);
        EXPECT_NO_THROW(Loader::CheckImage(image));
        try {
            Loader::LoadFromBytes(image);
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    EXPECT_EQ(Loader::LoadedModules().size(), before);
    EXPECT_EQ(Loader::LoadFromBytes(alpha_).Name(), "Tests.AlphaModule");
}

TEST_F(LoaderTest, TheSystemLoadersOwnRefusalIsTheReason) {
    // A needed library that is nowhere: the check cannot know, the loader says so.
    auto image = alpha_;
    const std::string needed = "libstdc++.so.6";
    auto at = std::search(image.begin(), image.end(), needed.begin(), needed.end());
    ASSERT_NE(at, image.end());
    *(at + static_cast<long>(needed.size()) - 1) = '9';
    EXPECT_NO_THROW(Loader::CheckImage(image));
    try {
        Loader::LoadFromBytes(image);
        FAIL() << "loaded";
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("libstdc++.so.9: cannot open shared object file"),
                  std::string::npos)
            << e.what();
    }
}

TEST_F(LoaderTest, TheLoadProbeIsFoundWhereTheBuildPutIt) {
    const std::string probe = ProbePath();
    ASSERT_FALSE(probe.empty());
    EXPECT_EQ(fs::path(probe).filename(), "codeload_probe");
}

TEST_F(LoaderTest, HostTableReachesTheEngine) {
    bool built = false;
    engine_->RegisterScene("ready", [&](engine::Engine&) { built = true; });
    const Module& m = Loader::LoadFromBytes(alpha_);
    engine::LogCapture log;
    MustFind(m, "Tests.Host", "DataPath", {}).Invoke({});
    EXPECT_TRUE(log.Contains("DataPath=" + (dir_ / "data").string() +
                             " small=" + (dir_ / "data").string().substr(0, 3)));

    // The scene load waits for the next frame: the module may still be inside the launcher's call.
    MustFind(m, "Tests.Host", "Scene", {ParamType::String}).Invoke({std::string("ready")});
    EXPECT_FALSE(built);
    engine_->Step(1.0 / 60);
    EXPECT_TRUE(built);
    EXPECT_EQ(engine_->ActiveSceneName(), "ready");
}

TEST_F(LoaderTest, MetadataImagesAreAcceptedAndCounted) {
    auto count = Loader::MetadataImageCount();
    auto bytes = Loader::MetadataImageBytes();
    std::vector<std::uint8_t> img(10, 1);
    EXPECT_EQ(Loader::AddMetadataImage(img, ImageMode::Superset), 0);
    EXPECT_EQ(Loader::AddMetadataImage({}, ImageMode::Superset), 0);
    EXPECT_EQ(Loader::AddMetadataImage(img, ImageMode::Consistent), 0);
    EXPECT_EQ(Loader::MetadataImageCount(), count + 3);
    EXPECT_EQ(Loader::MetadataImageBytes(), bytes + 20);
}
