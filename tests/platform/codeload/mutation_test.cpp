// Mutations of the sample game's loader structures (the ELF header, program
// headers, dynamic section, symbol, string, hash and version tables,
// relocations), each loaded through the whole load path in a child process of
// the test: the child must either load the image or refuse it with LoadError,
// never end with a signal or an exit from inside the system's loader.
// Fixed seeds; DUNMOSS_CODELOAD_MUTATIONS sets how many per shard (default 100).
#include <elf.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <thread>

#include "codeload/loader.h"
#include "codeload_fixture.h"

using codeload::Loader;
using codeload::LoadError;
using Bytes = std::vector<std::uint8_t>;

namespace {

constexpr int kShards = 4;

template <class T>
T At(const Bytes& b, std::uint64_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}

struct Region {
    const char* name;
    std::uint64_t begin, end;  // file offsets
};

// The file ranges of the structures the system's loader reads.
std::vector<Region> LoaderStructures(const Bytes& b) {
    const auto eh = At<Elf64_Ehdr>(b, 0);
    std::vector<Region> out{{"ELF header", 0, sizeof eh},
                            {"program headers", eh.e_phoff, eh.e_phoff + eh.e_phnum * sizeof(Elf64_Phdr)}};
    std::vector<Elf64_Phdr> loads;
    Elf64_Phdr dynamic{};
    for (int i = 0; i < eh.e_phnum; ++i) {
        const auto p = At<Elf64_Phdr>(b, eh.e_phoff + i * sizeof(Elf64_Phdr));
        if (p.p_type == PT_LOAD) loads.push_back(p);
        if (p.p_type == PT_DYNAMIC) dynamic = p;
    }
    out.push_back({"dynamic section", dynamic.p_offset, dynamic.p_offset + dynamic.p_filesz});
    auto file = [&](std::uint64_t vaddr) {
        for (const auto& l : loads)
            if (vaddr >= l.p_vaddr && vaddr < l.p_vaddr + l.p_filesz) return l.p_offset + vaddr - l.p_vaddr;
        throw std::runtime_error("address not in the file");
    };
    std::map<Elf64_Sxword, std::uint64_t> dyn;
    for (std::uint64_t off = dynamic.p_offset; At<Elf64_Dyn>(b, off).d_tag != DT_NULL;
         off += sizeof(Elf64_Dyn))
        dyn[At<Elf64_Dyn>(b, off).d_tag] = At<Elf64_Dyn>(b, off).d_un.d_val;
    const std::uint64_t symtab = file(dyn.at(DT_SYMTAB)), strtab = file(dyn.at(DT_STRTAB));
    const std::uint64_t nsyms = (strtab - symtab) / sizeof(Elf64_Sym);
    out.push_back({"GNU hash table", file(dyn.at(DT_GNU_HASH)), symtab});
    out.push_back({"symbol table", symtab, strtab});
    out.push_back({"string table", strtab, strtab + dyn.at(DT_STRSZ)});
    out.push_back({"symbol versions", file(dyn.at(DT_VERSYM)), file(dyn.at(DT_VERSYM)) + 2 * nsyms});
    out.push_back({"version needs", file(dyn.at(DT_VERNEED)), file(dyn.at(DT_RELA))});
    out.push_back({"relocations", file(dyn.at(DT_RELA)), file(dyn.at(DT_RELA)) + dyn.at(DT_RELASZ)});
    out.push_back(
        {"PLT relocations", file(dyn.at(DT_JMPREL)), file(dyn.at(DT_JMPREL)) + dyn.at(DT_PLTRELSZ)});
    return out;
}

// One to three changes of the kinds damage makes: a flipped bit, a byte, a
// word set to 0, 1, all ones, a near value or a value found elsewhere in the structure.
std::string Mutate(Bytes& b, const std::vector<Region>& regions, std::mt19937_64& rng) {
    std::string what;
    const int changes = 1 + static_cast<int>(rng() % 3);
    for (int c = 0; c < changes; ++c) {
        const Region& r = regions[rng() % regions.size()];
        const std::uint64_t size = r.end - r.begin;
        const unsigned width = std::array<unsigned, 4>{1, 2, 4, 8}[rng() % 4];
        if (size < width) continue;
        const std::uint64_t off = r.begin + ((rng() % (size - width + 1)) & ~std::uint64_t(width - 1));
        std::uint64_t v = 0;
        std::memcpy(&v, b.data() + off, width);
        switch (rng() % 7) {
            case 0:
                v ^= std::uint64_t(1) << (rng() % (8 * width));
                break;
            case 1:
                v = rng();
                break;
            case 2:
                v = 0;
                break;
            case 3:
                v = 1;
                break;
            case 4:
                v = ~std::uint64_t(0);
                break;
            case 5:
                v += static_cast<std::uint64_t>(static_cast<std::int64_t>(rng() % 65) - 32);
                break;
            default: {
                const std::uint64_t from =
                    r.begin + ((rng() % (size - width + 1)) & ~std::uint64_t(width - 1));
                std::memcpy(&v, b.data() + from, width);
            }
        }
        std::memcpy(b.data() + off, &v, width);
        what += std::string(what.empty() ? "" : ", ") + r.name + " +" + std::to_string(off - r.begin) + " (" +
                std::to_string(width) + " bytes)";
    }
    return what;
}

// The exit status of a child that loads the image: 0 loaded, 3 refused.
int LoadInChild(const Bytes& image, std::string& how) {
    const pid_t pid = ::fork();
    if (pid < 0) {
        how = "fork failed";
        return -1;
    }
    if (pid == 0) {
        try {
            Loader::LoadFromBytes(image);
            ::_exit(0);
        } catch (const LoadError&) {
            ::_exit(3);
        } catch (...) {
            ::_exit(4);
        }
    }
    int status = 0;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    for (;;) {
        const pid_t r = ::waitpid(pid, &status, WNOHANG);
        if (r == pid) break;
        if (std::chrono::steady_clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            how = "still loading after 30 seconds";
            return -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    if (WIFSIGNALED(status)) {
        how = "ended by signal " + std::to_string(WTERMSIG(status));
        return -1;
    }
    how = "exit status " + std::to_string(WEXITSTATUS(status));
    return WEXITSTATUS(status);
}

class MutationTest : public ::testing::TestWithParam<int> {};

}  // namespace

TEST_P(MutationTest, NoMutationOfTheLoaderStructuresEndsTheProcess) {
    const Bytes module = codeload_test::ReadFile(SAMPLE_GAME_MODULE);
    ASSERT_GT(module.size(), 4096u);
    const auto regions = LoaderStructures(module);
    int per_shard = 100;
    if (const char* n = std::getenv("DUNMOSS_CODELOAD_MUTATIONS")) per_shard = std::max(1, std::atoi(n));

    std::mt19937_64 rng(0x5eed'0000u + static_cast<unsigned>(GetParam()));
    int loaded = 0, refused = 0;
    for (int i = 0; i < per_shard; ++i) {
        Bytes image = module;
        const std::string what = Mutate(image, regions, rng);
        if (image == module) continue;
        std::string how;
        const int rc = LoadInChild(image, how);
        if (rc == 0)
            ++loaded;
        else if (rc == 3)
            ++refused;
        else {
            // Kept for a look with the system's tools.
            const auto kept =
                std::filesystem::temp_directory_path() /
                ("codeload_mutation_" + std::to_string(GetParam()) + "_" + std::to_string(i) + ".so");
            std::ofstream(kept, std::ios::binary)
                .write(reinterpret_cast<const char*>(image.data()),
                       static_cast<std::streamsize>(image.size()));
            ADD_FAILURE() << "mutation " << i << " (" << what << "): the loading process " << how
                          << "; image kept as " << kept.string();
        }
    }
    std::cout << "shard " << GetParam() << ": " << loaded << " loaded, " << refused << " refused\n";
}

INSTANTIATE_TEST_SUITE_P(Seeds, MutationTest, ::testing::Range(0, kShards));
