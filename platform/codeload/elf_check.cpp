#include "elf_check.h"

#include <elf.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <optional>
#include <string_view>
#include <tuple>
#include <vector>

namespace codeload {

namespace {

#if defined(__x86_64__)
constexpr std::uint16_t kMachine = EM_X86_64;
#elif defined(__aarch64__)
constexpr std::uint16_t kMachine = EM_AARCH64;
#else
#error "code modules are checked for x86-64 and AArch64 only"
#endif

// Far beyond any real module: sizes above these are damage.
constexpr std::uint64_t kMaxSpan = 1ull << 30;
constexpr std::size_t kMaxVersionRecords = 1u << 16;

struct Bad {
    std::string why;
};

[[noreturn]] void Fail(std::string why) {
    throw Bad{std::move(why)};
}

std::string Hex(std::uint64_t v) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    do {
        out.insert(out.begin(), digits[v & 15]);
        v >>= 4;
    } while (v);
    return "0x" + out;
}

bool PowerOfTwo(std::uint64_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

// What one relocated word ends up holding, as far as the image tells.
struct SlotTarget {
    enum Kind { Address, External } kind = Address;
    std::uint64_t vaddr = 0;
};

class Image {
  public:
    explicit Image(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

    void Check() {
        CheckHeader();
        CheckSegments();
        ReadDynamic();
        CheckStrings();
        CountSymbols();
        CheckSymbols();
        CheckVersions();
        CheckRelocations();
        CheckInitFini();
    }

  private:
    bool InFile(std::uint64_t off, std::uint64_t len) const {
        return off <= bytes_.size() && len <= bytes_.size() - off;
    }

    template <class T>
    T FileAt(std::uint64_t off) const {
        T v;
        std::memcpy(&v, bytes_.data() + off, sizeof v);
        return v;
    }

    // The loaded segment that holds all of [vaddr, vaddr + len) once mapped, or nullptr.
    const Elf64_Phdr* SegmentOf(std::uint64_t vaddr, std::uint64_t len) const {
        for (const auto* s : loads_)
            if (vaddr >= s->p_vaddr && vaddr - s->p_vaddr <= s->p_memsz &&
                len <= s->p_memsz - (vaddr - s->p_vaddr))
                return s;
        return nullptr;
    }

    // Same, for bytes the dynamic loader reads: a segment mapped without PF_R
    // would fault under it.
    const Elf64_Phdr* ReadableSegmentOf(std::uint64_t vaddr, std::uint64_t len) const {
        const auto* s = SegmentOf(vaddr, len);
        return s && (s->p_flags & PF_R) ? s : nullptr;
    }

    bool Writable(std::uint64_t vaddr, std::uint64_t len) const {
        const auto* s = SegmentOf(vaddr, len);
        return s && (s->p_flags & PF_W);
    }
    bool Executable(std::uint64_t vaddr) const {
        const auto* s = SegmentOf(vaddr, 1);
        return s && (s->p_flags & PF_X);
    }

    // Bytes at vaddr as the mapped image holds them (zeros past the file part);
    // fails naming what when they are not inside one loaded segment.
    void ReadMem(std::uint64_t vaddr, void* out, std::uint64_t len, const std::string& what) const {
        const auto* s = SegmentOf(vaddr, len);
        if (!s)
            Fail(what + " at " + Hex(vaddr) + " (" + std::to_string(len) +
                 " bytes) lies outside the loaded segments");
        if (!(s->p_flags & PF_R)) Fail(what + " at " + Hex(vaddr) + " lies in a segment mapped unreadable");
        auto* dst = static_cast<std::uint8_t*>(out);
        const std::uint64_t rel = vaddr - s->p_vaddr;
        const std::uint64_t from_file = rel < s->p_filesz ? std::min(len, s->p_filesz - rel) : 0;
        if (from_file) std::memcpy(dst, bytes_.data() + s->p_offset + rel, from_file);
        if (len > from_file)
            std::memset(dst + from_file, 0, len - from_file);  // dst may be null when len is 0
    }
    template <class T>
    std::vector<T> MemArray(std::uint64_t vaddr, std::uint64_t count, const std::string& what) const {
        if (count > kMaxSpan / sizeof(T) || !SegmentOf(vaddr, count * sizeof(T)))
            Fail(what + " at " + Hex(vaddr) + " lies outside the loaded segments");
        if (!ReadableSegmentOf(vaddr, count * sizeof(T)))
            Fail(what + " at " + Hex(vaddr) + " lies in a segment mapped unreadable");
        std::vector<T> v(count);
        ReadMem(vaddr, v.data(), count * sizeof(T), what);
        return v;
    }
    template <class T>
    T MemAt(std::uint64_t vaddr, const std::string& what) const {
        T v;
        ReadMem(vaddr, &v, sizeof v, what);
        return v;
    }

    void CheckHeader() {
        if (bytes_.size() < sizeof(Elf64_Ehdr)) Fail("shorter than an ELF header");
        eh_ = FileAt<Elf64_Ehdr>(0);
        if (std::memcmp(eh_.e_ident, ELFMAG, SELFMAG) != 0) Fail("no ELF magic");
        if (eh_.e_ident[EI_CLASS] != ELFCLASS64) Fail("not a 64-bit ELF object");
        if (eh_.e_ident[EI_DATA] != ELFDATA2LSB) Fail("not a little-endian ELF object");
        if (eh_.e_ident[EI_VERSION] != EV_CURRENT || eh_.e_version != EV_CURRENT) Fail("unknown ELF version");
        if (eh_.e_ident[EI_OSABI] != ELFOSABI_SYSV && eh_.e_ident[EI_OSABI] != ELFOSABI_GNU)
            Fail("made for another operating system (OS ABI " + std::to_string(eh_.e_ident[EI_OSABI]) + ")");
        if (eh_.e_type != ET_DYN) Fail("not a shared object");
        if (eh_.e_machine != kMachine)
            Fail("made for another machine (" + std::to_string(eh_.e_machine) + ")");
        if (eh_.e_phentsize != sizeof(Elf64_Phdr))
            Fail("program header size " + std::to_string(eh_.e_phentsize));
        if (eh_.e_phnum == 0 || eh_.e_phnum == PN_XNUM) Fail("no program headers");
        if (!InFile(eh_.e_phoff, std::uint64_t(eh_.e_phnum) * sizeof(Elf64_Phdr)))
            Fail("program headers outside the image");
        if (eh_.e_shoff != 0 && !InFile(eh_.e_shoff, std::uint64_t(eh_.e_shnum) * eh_.e_shentsize))
            Fail("section headers outside the image (cut off?)");
        for (std::uint16_t i = 0; i < eh_.e_phnum; ++i)
            ph_.push_back(FileAt<Elf64_Phdr>(eh_.e_phoff + std::uint64_t(i) * sizeof(Elf64_Phdr)));
    }

    void CheckSegments() {
        const std::uint64_t page = static_cast<std::uint64_t>(::sysconf(_SC_PAGESIZE));
        for (std::size_t i = 0; i < ph_.size(); ++i) {
            const auto& p = ph_[i];
            const std::string name = "program header " + std::to_string(i);
            if (!InFile(p.p_offset, p.p_filesz)) Fail(name + ": its bytes lie outside the image (cut off?)");
            if (p.p_type != PT_LOAD) continue;
            if (p.p_filesz > p.p_memsz) Fail(name + ": a segment larger in the file than in memory");
            if (p.p_memsz > kMaxSpan || p.p_vaddr > UINT64_MAX - p.p_memsz)
                Fail(name + ": segment size out of range");
            if (p.p_align > 1 && (!PowerOfTwo(p.p_align) || p.p_align % page != 0))
                Fail(name + ": segment alignment " + Hex(p.p_align));
            if ((p.p_vaddr - p.p_offset) % page != 0)
                Fail(name + ": segment address and offset not page-aligned");
            if (!loads_.empty()) {
                const auto* prev = loads_.back();
                if (p.p_vaddr < prev->p_vaddr + prev->p_memsz)
                    Fail(name + ": segments overlap or are out of order");
            }
            loads_.push_back(&p);
        }
        if (loads_.empty()) Fail("no loadable segment");
        if (loads_.back()->p_vaddr + loads_.back()->p_memsz - loads_.front()->p_vaddr > kMaxSpan)
            Fail("segments spread over more than " + std::to_string(kMaxSpan >> 20) + " MiB");

        int dynamic_count = 0;
        for (std::size_t i = 0; i < ph_.size(); ++i) {
            const auto& p = ph_[i];
            const std::string name = "program header " + std::to_string(i);
            switch (p.p_type) {
                case PT_DYNAMIC:
                    ++dynamic_count;
                    dynamic_ = &p;
                    if (!SegmentOf(p.p_vaddr, p.p_memsz)) Fail("dynamic section outside the loaded segments");
                    break;
                case PT_TLS:
                    tls_ = &p;
                    if (p.p_filesz > p.p_memsz || p.p_memsz > kMaxSpan ||
                        (p.p_align > 1 && !PowerOfTwo(p.p_align)) || p.p_align > page)
                        Fail(name + ": bad thread-local segment");
                    if (!ReadableSegmentOf(p.p_vaddr, p.p_filesz))
                        Fail("thread-local data outside the readable loaded segments");
                    break;
                case PT_GNU_RELRO:
                    CheckRelro(p, page);
                    break;
                case PT_GNU_EH_FRAME:
                    if (!SegmentOf(p.p_vaddr, p.p_memsz))
                        Fail("unwind table header outside the loaded segments");
                    break;
                case PT_NOTE:
                case PT_GNU_PROPERTY:
                    CheckNotes(p, name);
                    break;
                default:
                    break;
            }
        }
        if (dynamic_count != 1) Fail(dynamic_count ? "more than one dynamic section" : "no dynamic section");
    }

    // The loader makes the pages of the range read-only once relocated. Linkers
    // pad its end to a page boundary (lld does), past the writable segment's
    // memory size: it must start inside a writable segment, and every page it
    // touches must be mapped writable by the image.
    void CheckRelro(const Elf64_Phdr& p, std::uint64_t page) const {
        const std::string what = "read-only-after-relocation range";
        if (p.p_memsz == 0) return;
        if (p.p_memsz > kMaxSpan || p.p_vaddr > UINT64_MAX - p.p_memsz - page) Fail(what + " out of range");
        if (!Writable(p.p_vaddr, 1)) Fail(what + " outside writable segments");
        auto down = [&](std::uint64_t v) { return v & ~(page - 1); };
        auto up = [&](std::uint64_t v) { return down(v + page - 1); };
        std::uint64_t at = down(p.p_vaddr);
        const std::uint64_t end = up(p.p_vaddr + p.p_memsz);
        while (at < end) {
            const Elf64_Phdr* covering = nullptr;
            for (const auto* s : loads_)
                if ((s->p_flags & PF_W) && at >= down(s->p_vaddr) && at < up(s->p_vaddr + s->p_memsz))
                    covering = s;
            if (!covering) Fail(what + ": page " + Hex(at) + " outside writable segments");
            at = up(covering->p_vaddr + covering->p_memsz);
        }
    }

    void CheckNotes(const Elf64_Phdr& p, const std::string& name) {
        if (p.p_memsz == 0) return;
        if (p.p_memsz > kMaxSpan) Fail(name + ": notes out of range");
        const auto notes = MemArray<std::uint8_t>(p.p_vaddr, p.p_memsz, name + ": notes");
        const std::uint64_t align = p.p_align == 8 ? 8 : 4;
        auto up = [&](std::uint64_t v) { return (v + align - 1) & ~(align - 1); };
        std::uint64_t pos = 0;
        while (pos + sizeof(Elf64_Nhdr) <= notes.size()) {
            Elf64_Nhdr n;
            std::memcpy(&n, notes.data() + pos, sizeof n);
            // The descriptor starts at the next aligned offset after the
            // 12-byte header and the name: with 8-byte alignment the name's
            // padding takes the header's length into account.
            const std::uint64_t desc = up(pos + sizeof n + n.n_namesz);
            const std::uint64_t next = up(desc + n.n_descsz);
            if (next > notes.size()) Fail(name + ": a note runs past its segment");
            pos = next;
        }
    }

    void ReadDynamic() {
        const std::uint64_t count = dynamic_->p_memsz / sizeof(Elf64_Dyn);
        bool ended = false;
        for (std::uint64_t i = 0; i < count; ++i) {
            auto d = MemAt<Elf64_Dyn>(dynamic_->p_vaddr + i * sizeof(Elf64_Dyn), "dynamic entry");
            if (d.d_tag == DT_NULL) {
                ended = true;
                break;
            }
            dyn_.push_back(d);
            last_[d.d_tag] = d.d_un.d_val;
        }
        if (!ended) Fail("dynamic section without its end marker");

        auto entsize = [&](Elf64_Sxword tag, Elf64_Sxword ent_tag, std::uint64_t size, const char* what) {
            if (!Has(tag)) return;
            if (!Has(ent_tag) || Get(ent_tag) != size)
                Fail(std::string(what) + " entry size is not " + std::to_string(size));
        };
        if (Has(DT_REL) || Has(DT_RELSZ)) Fail("REL relocations on a machine that takes RELA");
        entsize(DT_RELA, DT_RELAENT, sizeof(Elf64_Rela), "relocation");
        entsize(DT_RELR, DT_RELRENT, sizeof(Elf64_Relr), "relative relocation");
        if (Has(DT_SYMENT) && Get(DT_SYMENT) != sizeof(Elf64_Sym)) Fail("symbol entry size is not 24");
        if (Has(DT_PLTREL) && Get(DT_PLTREL) != DT_RELA) Fail("PLT relocations that are not RELA");
        for (auto [addr, size, what] : {std::tuple{DT_RELA, DT_RELASZ, "relocations"},
                                        std::tuple{DT_JMPREL, DT_PLTRELSZ, "PLT relocations"},
                                        std::tuple{DT_RELR, DT_RELRSZ, "relative relocations"},
                                        std::tuple{DT_INIT_ARRAY, DT_INIT_ARRAYSZ, "init array"},
                                        std::tuple{DT_FINI_ARRAY, DT_FINI_ARRAYSZ, "fini array"}})
            if (Has(addr) != Has(size)) Fail(std::string(what) + " without their size or address");
        for (auto tag : {DT_STRTAB, DT_SYMTAB, DT_STRSZ})
            if (!Has(tag)) Fail("no string or symbol table");
    }

    bool Has(Elf64_Sxword tag) const { return last_.count(tag) != 0; }
    std::uint64_t Get(Elf64_Sxword tag) const { return last_.at(tag); }

    void CheckStrings() {
        const std::uint64_t size = Get(DT_STRSZ);
        if (size == 0 || size > kMaxSpan) Fail("string table size " + Hex(size));
        const auto bytes = MemArray<char>(Get(DT_STRTAB), size, "string table");
        strtab_.assign(bytes.begin(), bytes.end());
        for (const auto& d : dyn_) switch (d.d_tag) {
                case DT_NEEDED:
                case DT_SONAME:
                case DT_RPATH:
                case DT_RUNPATH:
                case DT_AUXILIARY:
                case DT_FILTER:
                case DT_AUDIT:
                case DT_DEPAUDIT:
                    String(d.d_un.d_val, "dynamic entry " + std::to_string(d.d_tag));
                    break;
                default:
                    break;
            }
    }

    // A name in the string table, which must end inside it.
    std::string_view String(std::uint64_t off, const std::string& what) const {
        if (off >= strtab_.size() || std::memchr(strtab_.data() + off, 0, strtab_.size() - off) == nullptr)
            Fail(what + ": name outside the string table");
        return std::string_view(strtab_.data() + off);
    }

    void CountSymbols() {
        bool any = false;
        if (Has(DT_HASH)) {
            any = true;
            const std::uint64_t at = Get(DT_HASH);
            const auto nbucket = MemAt<std::uint32_t>(at, "hash table");
            const auto nchain = MemAt<std::uint32_t>(at + 4, "hash table");
            if (nbucket == 0) Fail("hash table without buckets");
            const auto words = MemArray<std::uint32_t>(at, 2 + std::uint64_t(nbucket) + nchain, "hash table");
            for (std::size_t i = 2; i < words.size(); ++i)
                if (words[i] >= nchain)
                    Fail("hash table entry " + std::to_string(i - 2) + " past the symbols");
            symcount_ = std::max<std::uint64_t>(symcount_, nchain);
        }
        if (Has(DT_GNU_HASH)) {
            any = true;
            const std::uint64_t at = Get(DT_GNU_HASH);
            std::uint32_t head[4];
            ReadMem(at, head, sizeof head, "GNU hash table");
            const auto [nbuckets, symoffset, bloom_size, bloom_shift] =
                std::tuple{head[0], head[1], head[2], head[3]};
            if (nbuckets == 0) Fail("GNU hash table without buckets");
            if (!PowerOfTwo(bloom_size) || bloom_shift >= 64) Fail("GNU hash table with a bad filter");
            const std::uint64_t buckets_at = at + 16 + std::uint64_t(bloom_size) * 8;
            MemArray<std::uint64_t>(at + 16, bloom_size, "GNU hash filter");
            const auto buckets = MemArray<std::uint32_t>(buckets_at, nbuckets, "GNU hash table");
            const std::uint64_t chains_at = buckets_at + std::uint64_t(nbuckets) * 4;
            std::uint64_t count = symoffset;
            std::uint32_t top = 0;
            for (auto b : buckets) {
                if (b != 0 && b < symoffset) Fail("GNU hash bucket below the hashed symbols");
                top = std::max(top, b);
            }
            if (top != 0) {
                // Chains are contiguous: the one of the highest bucket ends last.
                std::uint64_t i = top - symoffset;
                for (;;) {
                    auto v = MemAt<std::uint32_t>(chains_at + i * 4, "GNU hash chain");
                    if (v & 1) break;
                    if (++i > kMaxSpan / sizeof(Elf64_Sym)) Fail("GNU hash chain without its end");
                }
                count = symoffset + i + 1;
            }
            symcount_ = std::max(symcount_, count);
        }
        if (!any) Fail("no symbol hash table");
        if (symcount_ > kMaxSpan / sizeof(Elf64_Sym)) Fail("symbol count out of range");
        syms_ = MemArray<Elf64_Sym>(Get(DT_SYMTAB), symcount_, "symbol table");
    }

    void CheckSymbols() const {
        const std::uint64_t low = loads_.front()->p_vaddr;
        const std::uint64_t high = loads_.back()->p_vaddr + loads_.back()->p_memsz;
        for (std::size_t i = 0; i < syms_.size(); ++i) {
            const auto& s = syms_[i];
            const std::string what = "symbol " + std::to_string(i);
            if (s.st_name) String(s.st_name, what);
            if (s.st_shndx == SHN_UNDEF || s.st_shndx == SHN_ABS) continue;
            const auto type = ELF64_ST_TYPE(s.st_info);
            if (type == STT_TLS) {
                if (!tls_ || s.st_value > tls_->p_memsz)
                    Fail(what + ": thread-local symbol outside its segment");
            } else if (type == STT_FUNC || type == STT_GNU_IFUNC) {
                if (!Executable(s.st_value))
                    Fail(what + " (" + std::string(String(s.st_name, what)) + "): function outside the code");
            } else if (s.st_value < low || s.st_value > high) {
                Fail(what + " (" + std::string(String(s.st_name, what)) + "): outside the loaded segments");
            }
        }
    }

    void CheckVersions() {
        std::uint64_t highest = 0;
        if (Has(DT_VERNEED)) {
            std::uint64_t at = Get(DT_VERNEED);
            for (std::size_t n = 0;; ++n) {
                if (n > kMaxVersionRecords) Fail("too many version needs");
                auto vn = MemAt<Elf64_Verneed>(at, "version need");
                if (vn.vn_version != 1) Fail("version need of version " + std::to_string(vn.vn_version));
                const std::string_view file = String(vn.vn_file, "version need");
                if (std::none_of(dyn_.begin(), dyn_.end(), [&](const Elf64_Dyn& d) {
                        return d.d_tag == DT_NEEDED && String(d.d_un.d_val, "needed library") == file;
                    }))
                    Fail("version need of " + std::string(file) + ", which is no needed library");
                // The loader follows the chain to its end, whatever the count says.
                std::uint64_t aux_at = at + vn.vn_aux;
                for (std::size_t a = 0;; ++a) {
                    if (a > kMaxVersionRecords) Fail("too many versions needed of one library");
                    auto aux = MemAt<Elf64_Vernaux>(aux_at, "version need");
                    String(aux.vna_name, "version need");
                    highest = std::max<std::uint64_t>(highest, aux.vna_other & 0x7fff);
                    if (aux.vna_next == 0) break;
                    aux_at += aux.vna_next;
                }
                if (vn.vn_next == 0) break;
                at += vn.vn_next;
            }
        }
        if (Has(DT_VERDEF)) {
            std::uint64_t at = Get(DT_VERDEF);
            for (std::size_t n = 0;; ++n) {
                if (n > kMaxVersionRecords) Fail("too many version definitions");
                auto vd = MemAt<Elf64_Verdef>(at, "version definition");
                if (vd.vd_version != 1)
                    Fail("version definition of version " + std::to_string(vd.vd_version));
                // Read for the version's name whatever the count says.
                String(MemAt<Elf64_Verdaux>(at + vd.vd_aux, "version definition").vda_name,
                       "version definition");
                highest = std::max<std::uint64_t>(highest, vd.vd_ndx & 0x7fff);
                if (vd.vd_next == 0) break;
                at += vd.vd_next;
            }
        }
        if (!Has(DT_VERSYM)) {
            // The loader then looks up each symbol's version in a table that is not there.
            if (Has(DT_VERNEED) || Has(DT_VERDEF)) Fail("version tables without symbol versions");
            return;
        }
        if (highest == 0) Fail("symbol versions without any version defined or needed");
        const auto versym = MemArray<std::uint16_t>(Get(DT_VERSYM), syms_.size(), "symbol versions");
        for (std::size_t i = 0; i < versym.size(); ++i)
            if ((versym[i] & 0x7fff) > highest)
                Fail("symbol " + std::to_string(i) + " names an unknown version");
    }

    // Bytes one relocation writes; 0 for a type the dynamic loader must not see here.
    static std::uint64_t WriteSize(std::uint32_t type) {
        switch (type) {
#if defined(__x86_64__)
            case R_X86_64_NONE:
                return 1;
            case R_X86_64_32:
            case R_X86_64_32S:
            case R_X86_64_PC32:
            case R_X86_64_SIZE32:
                return 4;
            case R_X86_64_64:
            case R_X86_64_PC64:
            case R_X86_64_GLOB_DAT:
            case R_X86_64_JUMP_SLOT:
            case R_X86_64_RELATIVE:
            case R_X86_64_DTPMOD64:
            case R_X86_64_DTPOFF64:
            case R_X86_64_TPOFF64:
            case R_X86_64_IRELATIVE:
            case R_X86_64_SIZE64:
                return 8;
            case R_X86_64_TLSDESC:
                return 16;
#else
            case R_AARCH64_NONE:
                return 1;
            case R_AARCH64_ABS64:
            case R_AARCH64_GLOB_DAT:
            case R_AARCH64_JUMP_SLOT:
            case R_AARCH64_RELATIVE:
            case R_AARCH64_TLS_DTPMOD:
            case R_AARCH64_TLS_DTPREL:
            case R_AARCH64_TLS_TPREL:
            case R_AARCH64_IRELATIVE:
                return 8;
            case R_AARCH64_TLSDESC:
                return 16;
#endif
            default:
                return 0;
        }
    }

    static bool IsRelative(std::uint32_t type) {
#if defined(__x86_64__)
        return type == R_X86_64_RELATIVE;
#else
        return type == R_AARCH64_RELATIVE;
#endif
    }
    static bool IsIrelative(std::uint32_t type) {
#if defined(__x86_64__)
        return type == R_X86_64_IRELATIVE;
#else
        return type == R_AARCH64_IRELATIVE;
#endif
    }
    static bool IsNone(std::uint32_t type) {
        return type == 0;
    }

    void CheckRelocationTable(Elf64_Sxword addr_tag, Elf64_Sxword size_tag, const char* what) {
        if (!Has(addr_tag)) return;
        const std::uint64_t size = Get(size_tag);
        if (size % sizeof(Elf64_Rela) != 0 || size > kMaxSpan)
            Fail(std::string(what) + ": size " + Hex(size));
        const auto rel = MemArray<Elf64_Rela>(Get(addr_tag), size / sizeof(Elf64_Rela), what);
        for (std::size_t i = 0; i < rel.size(); ++i) {
            const auto& r = rel[i];
            const std::string name = std::string(what) + " entry " + std::to_string(i);
            const auto type = static_cast<std::uint32_t>(ELF64_R_TYPE(r.r_info));
            const auto sym = ELF64_R_SYM(r.r_info);
            if (IsNone(type)) continue;
            const std::uint64_t bytes = WriteSize(type);
            if (bytes == 0) Fail(name + ": relocation type " + std::to_string(type));
            if (sym >= syms_.size())
                Fail(name + ": symbol " + std::to_string(sym) + " past the symbol table");
            if (!Writable(r.r_offset, bytes))
                Fail(name + ": writes at " + Hex(r.r_offset) + ", outside writable memory");
            const auto addend = static_cast<std::uint64_t>(r.r_addend);
            if (IsIrelative(type) && !Executable(addend)) Fail(name + ": resolver outside the code");
            if (IsRelative(type)) {
                slots_[r.r_offset] = {SlotTarget::Address, addend};
            } else if (sym != 0 && syms_[sym].st_shndx != SHN_UNDEF &&
                       ELF64_ST_TYPE(syms_[sym].st_info) != STT_TLS) {
                slots_[r.r_offset] = {SlotTarget::Address, syms_[sym].st_value + addend};
            } else {
                slots_[r.r_offset] = {SlotTarget::External, 0};
            }
        }
    }

    void CheckRelocations() {
        CheckRelocationTable(DT_RELA, DT_RELASZ, "relocations");
        if (Has(DT_RELACOUNT)) {
            // The loader applies that many leading entries as relative ones without
            // looking at their type.
            const std::uint64_t count = Get(DT_RELACOUNT);
            const std::uint64_t entries = Has(DT_RELA) ? Get(DT_RELASZ) / sizeof(Elf64_Rela) : 0;
            if (count > entries)
                Fail("relative relocation count " + std::to_string(count) + " past the " +
                     std::to_string(entries) + " relocations");
            const auto rel =
                count ? MemArray<Elf64_Rela>(Get(DT_RELA), count, "relocations") : std::vector<Elf64_Rela>{};
            for (std::size_t i = 0; i < rel.size(); ++i)
                if (!IsRelative(static_cast<std::uint32_t>(ELF64_R_TYPE(rel[i].r_info))))
                    Fail("relocations entry " + std::to_string(i) +
                         " is not relative but inside the count of " + std::to_string(count) +
                         " relative ones");
        }
        CheckRelocationTable(DT_JMPREL, DT_PLTRELSZ, "PLT relocations");
        if (!Has(DT_RELR)) return;
        const std::uint64_t size = Get(DT_RELRSZ);
        if (size % sizeof(Elf64_Relr) != 0 || size > kMaxSpan)
            Fail("relative relocations: size " + Hex(size));
        const auto relr =
            MemArray<Elf64_Relr>(Get(DT_RELR), size / sizeof(Elf64_Relr), "relative relocations");
        std::optional<std::uint64_t> where;
        auto slot = [&](std::uint64_t at) {
            if (!Writable(at, 8))
                Fail("relative relocation writes at " + Hex(at) + ", outside writable memory");
            slots_[at] = {SlotTarget::Address, MemAt<std::uint64_t>(at, "relative relocation")};
        };
        for (auto e : relr) {
            if ((e & 1) == 0) {
                slot(e);
                where = e + 8;
                continue;
            }
            if (!where) Fail("relative relocations start with a bitmap");
            for (unsigned bit = 1; bit < 64; ++bit)
                if ((e >> bit) & 1) slot(*where + (bit - 1) * 8);
            *where += 63 * 8;
        }
    }

    void CheckInitFini() const {
        for (auto [tag, what] : {std::pair{DT_INIT, "init function"}, std::pair{DT_FINI, "fini function"}})
            if (Has(tag) && !Executable(Get(tag))) Fail(std::string(what) + " outside the code");
        for (auto [tag, size_tag, what] : {std::tuple{DT_INIT_ARRAY, DT_INIT_ARRAYSZ, "init array"},
                                           std::tuple{DT_FINI_ARRAY, DT_FINI_ARRAYSZ, "fini array"}}) {
            if (!Has(tag)) continue;
            const std::uint64_t at = Get(tag), size = Get(size_tag);
            if (size % 8 != 0 || !SegmentOf(at, size))
                Fail(std::string(what) + " outside the loaded segments");
            for (std::uint64_t i = 0; i < size / 8; ++i) {
                auto it = slots_.find(at + i * 8);
                const std::string name = std::string(what) + " entry " + std::to_string(i);
                if (it == slots_.end()) Fail(name + " is never relocated");
                if (it->second.kind == SlotTarget::Address && !Executable(it->second.vaddr))
                    Fail(name + " points outside the code");
            }
        }
    }

    std::span<const std::uint8_t> bytes_;
    Elf64_Ehdr eh_{};
    std::vector<Elf64_Phdr> ph_;
    std::vector<const Elf64_Phdr*> loads_;
    const Elf64_Phdr* dynamic_ = nullptr;
    const Elf64_Phdr* tls_ = nullptr;
    std::vector<Elf64_Dyn> dyn_;
    std::map<Elf64_Sxword, std::uint64_t> last_;  // the dynamic loader takes the last of a tag
    std::string strtab_;
    std::uint64_t symcount_ = 0;
    std::vector<Elf64_Sym> syms_;
    std::map<std::uint64_t, SlotTarget> slots_;
};

}  // namespace

std::string CheckImage(std::span<const std::uint8_t> image) {
    try {
        Image(image).Check();
        return "";
    } catch (const Bad& b) {
        return b.why;
    }
}

}  // namespace codeload
