// The sample game's module built here with the compilers and linkers a game
// team uses (those tools/install.sh installs) and the options real builds
// pass: every one must pass the code-image check, load and reach its entry
// point. A combination the installed tool does not know is skipped, saying so.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

#include "codeload/loader.h"
#include "codeload_fixture.h"
#include "engine/engine.h"
#include "engine/log.h"

namespace fs = std::filesystem;
using namespace codeload;
using Bytes = std::vector<std::uint8_t>;

namespace {

enum class Shows { Nothing, Relr, AlignedNote, PaddedRelro, ThreadLocal };

struct Toolchain {
    const char* name;
    const char* compiler;  // with the linker it uses
    std::string options;
    bool extras = false;  // the thread-local, constructor and exception source
    Shows shows = Shows::Nothing;
};

void PrintTo(const Toolchain& t, std::ostream* os) {
    *os << t.name;
}

const char* const kGcc = "g++ -fuse-ld=bfd";
const char* const kGold = "g++ -fuse-ld=gold";
// lld 16: the lld 14 of Debian 12 writes RELR only in a form its glibc refuses.
const char* const kClang = "clang++-16 -fuse-ld=lld-16";

const Toolchain kToolchains[] = {
    {"gcc_bfd", kGcc, ""},
    {"gcc_gold", kGold, ""},
    {"clang_lld", kClang, "", false, Shows::PaddedRelro},
    {"gcc_bfd_now", kGcc, "-Wl,-z,now"},
    {"gcc_gold_now", kGold, "-Wl,-z,now"},
    {"clang_lld_now", kClang, "-Wl,-z,now"},
    {"gcc_bfd_relr", kGcc, "-Wl,-z,pack-relative-relocs", false, Shows::Relr},
    {"gcc_gold_relr", kGold, "-Wl,-z,pack-relative-relocs", false, Shows::Relr},
    {"clang_lld_relr", kClang, "-Wl,-z,pack-relative-relocs", false, Shows::Relr},
    {"gcc_bfd_cet", kGcc, "-fcf-protection=full -Wl,-z,ibt -Wl,-z,shstk", false, Shows::AlignedNote},
    {"gcc_gold_cet", kGold, "-fcf-protection=full -Wl,-z,ibt -Wl,-z,shstk", false, Shows::AlignedNote},
    // lld has no -z ibt; -z force-ibt warns of the C runtime objects, which lack the property.
    {"clang_lld_cet", kClang, "-fcf-protection=full -Wl,-z,shstk", false, Shows::AlignedNote},
    {"gcc_bfd_isa_level", kGcc, "-Wl,-z,x86-64-v2", false, Shows::AlignedNote},
    {"clang_lld_isa_level", kClang, "-Wl,-z,x86-64-v2", false, Shows::AlignedNote},
    {"gcc_bfd_tls_constructor_exception", kGcc, "", true, Shows::ThreadLocal},
    {"gcc_gold_tls_constructor_exception", kGold, "", true, Shows::ThreadLocal},
    {"clang_lld_tls_constructor_exception", kClang, "", true, Shows::ThreadLocal},
    {"gcc_bfd_16k_pages", kGcc, "-Wl,-z,max-page-size=16384"},
    {"gcc_gold_16k_pages", kGold, "-Wl,-z,max-page-size=16384"},
    {"clang_lld_16k_pages", kClang, "-Wl,-z,max-page-size=16384", false, Shows::PaddedRelro},
    {"clang_lld_no_rosegment", kClang, "-Wl,--no-rosegment", false, Shows::PaddedRelro},
    {"gcc_bfd_separate_loadable_segments", kGcc, "-Wl,-z,separate-loadable-segments"},
    {"clang_lld_separate_loadable_segments", kClang, "-Wl,-z,separate-loadable-segments", false,
     Shows::PaddedRelro},
    {"gcc_bfd_noseparate_code", kGcc, "-Wl,-z,noseparate-code"},
    {"gcc_bfd_hardened", kGcc,
     "-Wl,-z,now -Wl,-z,pack-relative-relocs -fcf-protection=full -Wl,-z,ibt -Wl,-z,shstk "
     "-Wl,-z,x86-64-v2 -Wl,-z,max-page-size=16384",
     true, Shows::AlignedNote},
    {"clang_lld_hardened", kClang, "-Wl,-z,now -Wl,--no-rosegment -Wl,-z,max-page-size=16384", true,
     Shows::PaddedRelro},
};

std::string Quote(const std::string& s) {
    std::string out = "'";
    for (char c : s) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return out + "'";
}

std::string ReadText(const fs::path& p) {
    std::ifstream in(p);
    return {std::istreambuf_iterator<char>(in), {}};
}

// Runs a shell command; its output goes to log.
bool RunShell(const std::string& command, const fs::path& log) {
    return std::system((command + " >" + Quote(log.string()) + " 2>&1").c_str()) == 0;
}

template <class T>
T At(const Bytes& b, std::uint64_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

// Whether the image shows what the options are there for, so a case cannot
// pass by no longer making the layout it names.
bool ShowsIt(const Bytes& b, Shows what) {
    const auto eh = At<Elf64_Ehdr>(b, 0);
    std::vector<Elf64_Phdr> ph;
    for (int i = 0; i < eh.e_phnum; ++i) ph.push_back(At<Elf64_Phdr>(b, eh.e_phoff + i * sizeof(Elf64_Phdr)));
    auto any = [&](auto pred) { return std::any_of(ph.begin(), ph.end(), pred); };
    switch (what) {
        case Shows::Nothing:
            return true;
        case Shows::AlignedNote:
            return any([](const Elf64_Phdr& p) { return p.p_type == PT_NOTE && p.p_align == 8; });
        case Shows::ThreadLocal:
            return any([](const Elf64_Phdr& p) { return p.p_type == PT_TLS; });
        case Shows::PaddedRelro:
            for (const auto& r : ph) {
                if (r.p_type != PT_GNU_RELRO) continue;
                for (const auto& l : ph)
                    if (l.p_type == PT_LOAD && r.p_vaddr >= l.p_vaddr && r.p_vaddr < l.p_vaddr + l.p_memsz)
                        return r.p_vaddr + r.p_memsz > l.p_vaddr + l.p_memsz;
            }
            return false;
        case Shows::Relr:
            for (const auto& p : ph) {
                if (p.p_type != PT_DYNAMIC) continue;
                for (std::uint64_t off = p.p_offset; off + sizeof(Elf64_Dyn) <= p.p_offset + p.p_filesz;
                     off += sizeof(Elf64_Dyn))
                    if (At<Elf64_Dyn>(b, off).d_tag == DT_RELR) return true;
            }
            return false;
    }
    return false;
}

class ToolchainTest : public codeload_test::EngineFolderTest<::testing::TestWithParam<Toolchain>> {};

}  // namespace

TEST_P(ToolchainTest, TheSampleModuleIsAcceptedAndReachesItsEntryPoint) {
    const Toolchain& t = GetParam();
    const std::string base = std::string(t.compiler) + " -std=c++20 -O2 -fPIC -shared " + t.options;

    // Options the installed tool does not take, or only warns about (and ignores), make no case.
    {
        std::ofstream(dir_ / "trial.cpp") << "int trial() { return 1; }\n";
        const fs::path log = dir_ / "trial.log";
        if (!RunShell(base + " -Wl,--fatal-warnings " + Quote((dir_ / "trial.cpp").string()) + " -o " +
                          Quote((dir_ / "trial.so").string()),
                      log) ||
            !ReadText(log).empty()) {
            std::istringstream lines(ReadText(log));
            std::string first;
            std::getline(lines, first);
            GTEST_SKIP() << t.compiler << " " << t.options
                         << ": not supported by the installed tools: " << first;
        }
    }

    const fs::path module = dir_ / "libEngineGame.so";
    std::string build = base + " -fvisibility=hidden -fvisibility-inlines-hidden -Wl,--no-undefined -I" +
                        Quote(CODELOAD_INCLUDE_DIR) + " -DSAMPLE_GAME_BUILD=1 -DSAMPLE_GAME_VARIANT=0 " +
                        Quote(SAMPLE_GAME_SOURCE);
    if (t.extras) build += " " + Quote(TOOLCHAIN_EXTRAS_SOURCE);
    build += " -o " + Quote(module.string());
    const fs::path log = dir_ / "build.log";
    ASSERT_TRUE(RunShell(build, log)) << build << "\n" << ReadText(log);

    const Bytes image = codeload_test::ReadFile(module);
    ASSERT_GT(image.size(), sizeof(Elf64_Ehdr));
    EXPECT_TRUE(ShowsIt(image, t.shows)) << "the build no longer makes the layout this case is for";

    engine::LogCapture captured;
    const Module* m = nullptr;
    try {
        m = &Loader::LoadFromBytes(image);
    } catch (const LoadError& e) {
        FAIL() << e.what();
    }
    EXPECT_EQ(m->Name(), "Dunmoss.EngineGame");
    const Type* game = m->FindType("GameManager");
    ASSERT_NE(game, nullptr);
    const Method* create =
        game->FindMethod("CreateNew", {codeload::ParamType::Int, codeload::ParamType::Int,
                                       codeload::ParamType::String, codeload::ParamType::String});
    ASSERT_NE(create, nullptr);
    create->Invoke({1010, 7, std::string("u,r,l"), std::string("server")});
    EXPECT_TRUE(captured.Contains("GameManager.CreateNew(1010, 7, \"u,r,l\", \"server\")"));
}

INSTANTIATE_TEST_SUITE_P(Toolchains, ToolchainTest, ::testing::ValuesIn(kToolchains),
                         [](const ::testing::TestParamInfo<Toolchain>& i) {
                             return std::string(i.param.name);
                         });
