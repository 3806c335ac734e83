// The sample game's module damaged in every structure the system's loader
// follows: each image must be refused with a reason, never crash the process.
#include <elf.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstring>
#include <fstream>
#include <functional>
#include <iterator>

#include "codeload/code_format.h"
#include "codeload/loader.h"
#include "codeload_fixture.h"
#include "engine/engine.h"

namespace fs = std::filesystem;
using codeload::Loader;
using codeload::LoadError;
using Bytes = std::vector<std::uint8_t>;

namespace {

template <class T>
T Get(const Bytes& b, std::uint64_t off) {
    T v;
    std::memcpy(&v, b.data() + off, sizeof v);
    return v;
}
template <class T>
void Put(Bytes& b, std::uint64_t off, T v) {
    std::memcpy(b.data() + off, &v, sizeof v);
}

// Where the loader's structures sit in the file, read from the intact module.
struct Layout {
    explicit Layout(const Bytes& b) {
        eh = Get<Elf64_Ehdr>(b, 0);
        for (int i = 0; i < eh.e_phnum; ++i) {
            auto p = Get<Elf64_Phdr>(b, eh.e_phoff + i * sizeof(Elf64_Phdr));
            ph.push_back(p);
            if (p.p_type == PT_LOAD) loads.push_back(p);
            if (p.p_type == PT_DYNAMIC) dynamic_off = p.p_offset;
        }
        for (std::uint64_t off = dynamic_off;; off += sizeof(Elf64_Dyn)) {
            auto d = Get<Elf64_Dyn>(b, off);
            if (d.d_tag == DT_NULL) break;
            dyn_off[d.d_tag] = off;
            dyn[d.d_tag] = d.d_un.d_val;
        }
    }
    std::uint64_t PhOff(int i) const { return eh.e_phoff + i * sizeof(Elf64_Phdr); }
    std::uint64_t FileOf(std::uint64_t vaddr) const {
        for (const auto& l : loads)
            if (vaddr >= l.p_vaddr && vaddr < l.p_vaddr + l.p_filesz) return l.p_offset + vaddr - l.p_vaddr;
        throw std::runtime_error("address not in the file");
    }
    int PhIndex(std::uint32_t type) const {
        for (std::size_t i = 0; i < ph.size(); ++i)
            if (ph[i].p_type == type) return static_cast<int>(i);
        throw std::runtime_error("no such program header");
    }
    // The file offset of the first relocation of the table that writes at vaddr.
    std::uint64_t RelocationAt(std::uint64_t vaddr, const Bytes& b) const {
        for (std::uint64_t i = 0; i < dyn.at(DT_RELASZ) / sizeof(Elf64_Rela); ++i) {
            std::uint64_t off = FileOf(dyn.at(DT_RELA)) + i * sizeof(Elf64_Rela);
            if (Get<Elf64_Rela>(b, off).r_offset == vaddr) return off;
        }
        throw std::runtime_error("no relocation there");
    }
    Elf64_Ehdr eh{};
    std::vector<Elf64_Phdr> ph, loads;
    std::uint64_t dynamic_off = 0;
    std::map<Elf64_Sxword, std::uint64_t> dyn, dyn_off;
};

class DamagedImageTest : public codeload_test::EngineFolderTest<> {
  protected:
    void SetUp() override {
        EngineFolderTest::SetUp();
        module_ = codeload_test::ReadFile(SAMPLE_GAME_MODULE);
        ASSERT_GT(module_.size(), 4096u);
    }
    // Refused with a reason that names the damage.
    void ExpectRefused(const Bytes& image, const std::string& reason) {
        try {
            Loader::LoadFromBytes(image);
            ADD_FAILURE() << "loaded";
        } catch (const LoadError& e) {
            EXPECT_NE(std::string(e.what()).find(reason), std::string::npos) << e.what();
        }
    }
    Bytes module_;
};

}  // namespace

TEST_F(DamagedImageTest, TheIntactModuleLoads) {
    EXPECT_EQ(Loader::LoadFromBytes(module_).Name(), "Dunmoss.EngineGame");
}

TEST_F(DamagedImageTest, EveryStructureTheSystemLoaderFollowsIsChecked) {
    const Layout l(module_);
    const std::uint64_t huge = 0x7fff'ffff'0000ull;
    const int dyn_ph = l.PhIndex(PT_DYNAMIC);
    const int data_ph = static_cast<int>(l.loads.size()) - 1;  // the writable segment: the last load
    std::vector<int> load_ph;
    for (std::size_t i = 0; i < l.ph.size(); ++i)
        if (l.ph[i].p_type == PT_LOAD) load_ph.push_back(static_cast<int>(i));
    Elf64_Phdr code{};
    for (const auto& p : l.loads)
        if (p.p_flags & PF_X) code = p;
    const std::uint64_t data_vaddr = l.loads.back().p_vaddr;  // writable, not code
    auto dyn_val = [&](Elf64_Sxword tag) { return l.dyn_off.at(tag) + offsetof(Elf64_Dyn, d_un); };
    auto dyn_tag = [&](Elf64_Sxword tag) { return l.dyn_off.at(tag) + offsetof(Elf64_Dyn, d_tag); };
    const std::uint64_t rela0 = l.FileOf(l.dyn.at(DT_RELA));
    const std::uint64_t plt0 = l.FileOf(l.dyn.at(DT_JMPREL));
    const std::uint64_t gnu_hash = l.FileOf(l.dyn.at(DT_GNU_HASH));
    const std::uint64_t init_reloc = l.RelocationAt(l.dyn.at(DT_INIT_ARRAY), module_);
    const std::uint64_t fini_reloc = l.RelocationAt(l.dyn.at(DT_FINI_ARRAY), module_);
    // The manifest symbol, found through the string table.
    std::uint64_t manifest_sym = 0;
    for (std::uint64_t off = l.FileOf(l.dyn.at(DT_SYMTAB)); off < l.FileOf(l.dyn.at(DT_STRTAB));
         off += sizeof(Elf64_Sym)) {
        auto s = Get<Elf64_Sym>(module_, off);
        const char* name =
            reinterpret_cast<const char*>(module_.data() + l.FileOf(l.dyn.at(DT_STRTAB)) + s.st_name);
        if (std::string(name) == CODELOAD_MANIFEST_SYMBOL) manifest_sym = off;
    }
    ASSERT_NE(manifest_sym, 0u);
    // The version needs: the first, and the first of more than one version with its last version.
    const std::uint64_t verneed = l.FileOf(l.dyn.at(DT_VERNEED));
    std::uint64_t verneed_many = 0, last_aux_of_many = 0;
    for (std::uint64_t at = verneed;;) {
        const auto vn = Get<Elf64_Verneed>(module_, at);
        if (vn.vn_cnt > 1) {
            verneed_many = at;
            last_aux_of_many = at + vn.vn_aux;
            for (int i = 1; i < vn.vn_cnt; ++i)
                last_aux_of_many += Get<Elf64_Vernaux>(module_, last_aux_of_many).vna_next;
            break;
        }
        ASSERT_NE(vn.vn_next, 0u) << "no library with more than one version needed";
        at += vn.vn_next;
    }

    struct Case {
        std::string what;
        std::function<void(Bytes&)> damage;
        std::string reason;
    };
    std::vector<Case> cases = {
        {"32-bit class", [](Bytes& b) { b[EI_CLASS] = ELFCLASS32; }, "not a 64-bit"},
        {"big-endian", [](Bytes& b) { b[EI_DATA] = ELFDATA2MSB; }, "little-endian"},
        {"ELF version", [](Bytes& b) { b[EI_VERSION] = 9; }, "ELF version"},
        {"OS ABI", [](Bytes& b) { b[EI_OSABI] = 97; }, "another operating system"},
        {"executable", [](Bytes& b) { Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_type), ET_EXEC); },
         "shared object"},
        {"machine", [](Bytes& b) { Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_machine), EM_386); },
         "another machine"},
        {"header size", [](Bytes& b) { Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_phentsize), 32); },
         "program header size"},
        {"no headers", [](Bytes& b) { Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_phnum), 0); },
         "no program headers"},
        {"headers past the end",
         [&](Bytes& b) { Put<std::uint64_t>(b, offsetof(Elf64_Ehdr, e_phoff), b.size() - 8); },
         "program headers outside"},
        {"header count", [](Bytes& b) { Put<std::uint16_t>(b, offsetof(Elf64_Ehdr, e_phnum), 0x7fff); },
         "program headers outside"},
        {"dynamic segment outside the image",
         [&](Bytes& b) { Put<std::uint64_t>(b, l.PhOff(dyn_ph) + offsetof(Elf64_Phdr, p_offset), huge); },
         "outside the image"},
        {"dynamic segment outside the loaded segments",
         [&](Bytes& b) { Put<std::uint64_t>(b, l.PhOff(dyn_ph) + offsetof(Elf64_Phdr, p_vaddr), huge); },
         "dynamic section outside"},
        {"no dynamic segment",
         [&](Bytes& b) { Put<std::uint32_t>(b, l.PhOff(dyn_ph) + offsetof(Elf64_Phdr, p_type), PT_NULL); },
         "no dynamic section"},
        {"segments out of order",
         [&](Bytes& b) {
             Put<std::uint64_t>(b, l.PhOff(load_ph[data_ph]) + offsetof(Elf64_Phdr, p_vaddr),
                                code.p_vaddr + l.loads.back().p_offset % 4096);
         },
         "overlap"},
        {"segment alignment",
         [&](Bytes& b) {
             Put<std::uint64_t>(b, l.PhOff(load_ph[0]) + offsetof(Elf64_Phdr, p_align), 0x1001);
         },
         "alignment"},
        {"segment larger in the file",
         [&](Bytes& b) { Put<std::uint64_t>(b, l.PhOff(load_ph[1]) + offsetof(Elf64_Phdr, p_memsz), 16); },
         "larger in the file"},
        {"huge segment",
         [&](Bytes& b) {
             Put<std::uint64_t>(b, l.PhOff(load_ph[data_ph]) + offsetof(Elf64_Phdr, p_memsz), huge);
         },
         "out of range"},
        {"relro outside",
         [&](Bytes& b) {
             Put<std::uint64_t>(b, l.PhOff(l.PhIndex(PT_GNU_RELRO)) + offsetof(Elf64_Phdr, p_vaddr),
                                code.p_vaddr);
         },
         "writable"},
        {"note size", [&](Bytes& b) { Put<std::uint32_t>(b, l.ph[l.PhIndex(PT_NOTE)].p_offset, 0x10000); },
         "note"},
        {"no end marker",
         [&](Bytes& b) {
             for (std::uint64_t off = l.dynamic_off; off < l.dynamic_off + l.ph[dyn_ph].p_filesz; off += 16)
                 if (Get<std::int64_t>(b, off) == DT_NULL) Put<std::int64_t>(b, off, DT_DEBUG);
         },
         "end marker"},
        {"string table outside", [&](Bytes& b) { Put(b, dyn_val(DT_STRTAB), huge); }, "string table"},
        {"string table size", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_STRSZ), 0x100000); },
         "string table"},
        {"needed name", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_NEEDED), 0x100000); },
         "name outside"},
        {"symbol table outside", [&](Bytes& b) { Put(b, dyn_val(DT_SYMTAB), huge); }, "symbol table"},
        {"symbol entry size", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_SYMENT), 16); },
         "symbol entry size"},
        {"no hash table", [&](Bytes& b) { Put<std::int64_t>(b, dyn_tag(DT_GNU_HASH), DT_DEBUG); },
         "no symbol hash"},
        {"hash table outside", [&](Bytes& b) { Put(b, dyn_val(DT_GNU_HASH), huge); }, "GNU hash"},
        {"no buckets", [&](Bytes& b) { Put<std::uint32_t>(b, gnu_hash, 0); }, "without buckets"},
        {"bloom size", [&](Bytes& b) { Put<std::uint32_t>(b, gnu_hash + 8, 3); }, "filter"},
        {"bucket count", [&](Bytes& b) { Put<std::uint32_t>(b, gnu_hash, 0x40000000); }, "GNU hash"},
        {"bucket below the hashed symbols",
         [&](Bytes& b) { Put<std::uint32_t>(b, gnu_hash + 4, 0x7fffffff); }, "below"},
        {"symbol name",
         [&](Bytes& b) { Put<std::uint32_t>(b, manifest_sym + offsetof(Elf64_Sym, st_name), 0xfffffff); },
         "name outside"},
        {"manifest function outside the code",
         [&](Bytes& b) { Put<std::uint64_t>(b, manifest_sym + offsetof(Elf64_Sym, st_value), 0x20); },
         "function outside the code"},
        {"versions outside", [&](Bytes& b) { Put(b, dyn_val(DT_VERSYM), huge); }, "symbol versions"},
        {"version need outside", [&](Bytes& b) { Put(b, dyn_val(DT_VERNEED), huge); }, "version need"},
        {"version need record", [&](Bytes& b) { Put<std::uint16_t>(b, l.FileOf(l.dyn.at(DT_VERNEED)), 7); },
         "version need of version"},
        {"REL relocations", [&](Bytes& b) { Put<std::int64_t>(b, dyn_tag(DT_RELACOUNT), DT_REL); }, "REL"},
        {"relocation entry size", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_RELAENT), 16); },
         "entry size"},
        {"relocation table size", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_RELASZ), 1000); }, "size"},
        {"relocations outside", [&](Bytes& b) { Put(b, dyn_val(DT_RELA), huge); }, "relocations"},
        {"PLT relocation kind", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_PLTREL), DT_REL); },
         "not RELA"},
        {"PLT relocations outside", [&](Bytes& b) { Put(b, dyn_val(DT_JMPREL), huge); }, "PLT relocations"},
        {"relocation into the code",
         [&](Bytes& b) { Put<std::uint64_t>(b, rela0 + offsetof(Elf64_Rela, r_offset), code.p_vaddr); },
         "outside writable memory"},
        {"relocation past the image",
         [&](Bytes& b) { Put<std::uint64_t>(b, rela0 + offsetof(Elf64_Rela, r_offset), huge); },
         "outside writable memory"},
        {"relocation type",
         [&](Bytes& b) { Put<std::uint64_t>(b, rela0 + offsetof(Elf64_Rela, r_info), ELF64_R_INFO(0, 200)); },
         "relocation type"},
        {"relocation symbol",
         [&](Bytes& b) {
             Put<std::uint64_t>(b, plt0 + offsetof(Elf64_Rela, r_info),
                                ELF64_R_INFO(0xffffff, R_X86_64_JUMP_SLOT));
         },
         "past the symbol table"},
        {"init array outside", [&](Bytes& b) { Put(b, dyn_val(DT_INIT_ARRAY), huge); }, "init array"},
        {"init array size", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_INIT_ARRAYSZ), 0x100000); },
         "init array"},
        {"init array entry",
         [&](Bytes& b) { Put<std::int64_t>(b, init_reloc + offsetof(Elf64_Rela, r_addend), 0x40); },
         "points outside the code"},
        {"init array entry without relocation",
         [&](Bytes& b) {
             // Out of the relative run too: the loader applies that run whatever its types.
             Put<std::uint64_t>(b, init_reloc + offsetof(Elf64_Rela, r_info), ELF64_R_INFO(0, 0));
             Put<std::uint64_t>(b, dyn_val(DT_RELACOUNT), 0);
         },
         "never relocated"},
        {"fini array entry",
         [&](Bytes& b) {
             Put<std::int64_t>(b, fini_reloc + offsetof(Elf64_Rela, r_addend),
                               static_cast<std::int64_t>(data_vaddr));
         },
         "points outside the code"},
        {"init function", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_INIT), data_vaddr); },
         "init function"},
        {"fini function", [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_FINI), huge); }, "fini function"},
        {"init array without its size",
         [&](Bytes& b) { Put<std::int64_t>(b, dyn_tag(DT_INIT_ARRAYSZ), DT_DEBUG); }, "without their size"},
        // Forms that used to pass the check and end the process inside the system's loader.
        {"relative count past the relative run",
         [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_RELACOUNT), l.dyn.at(DT_RELACOUNT) + 1); },
         "is not relative"},
        {"relative count past the table",
         [&](Bytes& b) { Put<std::uint64_t>(b, dyn_val(DT_RELACOUNT), l.dyn.at(DT_RELASZ) / 24 + 1); },
         "past the"},
        {"another type inside the relative run",
         [&](Bytes& b) {
             Put<std::uint64_t>(b, rela0 + offsetof(Elf64_Rela, r_info), ELF64_R_INFO(0, R_X86_64_64));
         },
         "is not relative"},
        {"version need of a library that is not needed",
         [&](Bytes& b) {
             Put<std::uint32_t>(b, verneed + offsetof(Elf64_Verneed, vn_file),
                                Get<std::uint32_t>(b, manifest_sym + offsetof(Elf64_Sym, st_name)));
         },
         "no needed library"},
        {"version chain longer than its count",
         [&](Bytes& b) {
             // One version counted, the chain goes on to a record outside the image.
             Put<std::uint16_t>(b, verneed_many + offsetof(Elf64_Verneed, vn_cnt), 1);
             Put<std::uint32_t>(b, last_aux_of_many + offsetof(Elf64_Vernaux, vna_next), 0x7fff0000);
         },
         "version need"},
        {"version needs without symbol versions",
         [&](Bytes& b) { Put<std::int64_t>(b, dyn_tag(DT_VERSYM), DT_DEBUG); }, "without symbol versions"},
        {"tables in an unreadable segment",
         [&](Bytes& b) {
             const auto flags = l.PhOff(load_ph[0]) + offsetof(Elf64_Phdr, p_flags);
             Put<std::uint32_t>(b, flags, Get<std::uint32_t>(b, flags) & ~PF_R);
         },
         "unreadable"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Bytes b = module_;
        c.damage(b);
        ASSERT_NE(b, module_);
        ExpectRefused(b, c.reason);
    }
}

TEST_F(DamagedImageTest, AnEmptyTableIsCheckedWithoutReadingIt) {
    // A relocation table of no entries: the check reads an empty table (no
    // buffer at all) and must not hand a null pointer to the copy. The image is
    // then refused for what the missing relocations leave unset, or accepted.
    const Layout l(module_);
    Bytes b = module_;
    Put<std::uint64_t>(b, l.dyn_off.at(DT_RELASZ) + offsetof(Elf64_Dyn, d_un), 0);
    try {
        Loader::CheckImage(b);
    } catch (const LoadError& e) {
        EXPECT_NE(std::string(e.what()).find("damaged image"), std::string::npos) << e.what();
    }
}

TEST_F(DamagedImageTest, WideDamageIsRefused) {
    // A wrong descrambler key: the header is fine, the body past the boundary garbage.
    auto params = codeformat::ScrambleParams::Defaults();
    Bytes wrong_key = module_;
    codeformat::Scramble(wrong_key, params);
    params.key = 7;
    codeformat::Scramble(wrong_key, params);
    ExpectRefused(wrong_key, "damaged image");

    // A flipped byte every few bytes, past the ELF header or past the program
    // headers too, so the damage reaches the tables inside the segments.
    const Layout l(module_);
    for (std::size_t start : {sizeof(Elf64_Ehdr), l.eh.e_phoff + l.ph.size() * sizeof(Elf64_Phdr)})
        for (std::size_t every : {3, 7, 16, 31, 64})
            for (std::size_t phase = 0; phase < every; phase += every / 3 + 1) {
                SCOPED_TRACE("every " + std::to_string(every) + " from " + std::to_string(start + phase));
                Bytes b = module_;
                for (std::size_t i = start + phase; i < b.size(); i += every) b[i] ^= 0x5A;
                ExpectRefused(b, "damaged image");
            }
}
