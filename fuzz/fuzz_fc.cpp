// The stand-in unpacker: any package either installs or fails with one of its
// codes, never writes outside the destination, leaves nothing beside it, and
// a failure leaves the destination exactly as it was.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "fc.h"

namespace fs = std::filesystem;

namespace {

using Tree = std::map<std::string, std::string>;

// Everything under root, links shown but never followed; the first letter of
// each value tells the kind (d, f, l or s for anything else).
Tree Snapshot(const fs::path& root) {
    Tree t;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        auto rel = fs::relative(it->path(), root).string();
        // The status of the link itself, not of its target, so a link is recorded as one even when
        // it dangles.
        auto st = it->symlink_status();
        if (fs::is_symlink(st))
            t[rel] = "l" + fs::read_symlink(it->path()).string();
        else if (fs::is_directory(st))
            t[rel] = "d";
        else if (fs::is_regular_file(st)) {
            std::ifstream in(it->path(), std::ios::binary);
            // The whole content goes into the value, so comparing two entries compares the files
            // byte for byte.
            t[rel] = "f" + std::string(std::istreambuf_iterator<char>(in), {});
        } else {
            t[rel] = "s";
        }
    }
    return t;
}

void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

// The trap makes the fuzzer record the input as a crash; the line on stderr tells which rule was
// broken.
[[noreturn]] void Fail(const char* what) {
    std::fprintf(stderr, "fuzz_fc: %s\n", what);
    __builtin_trap();
}

}  // namespace

// Each run builds a small tree, records it, unpacks the input over Version and compares the tree
// with the record.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // The process id keeps fuzzers that run side by side out of each other's trees.
    static const fs::path root = fs::temp_directory_path() / ("dunmoss_fuzz_fc_" + std::to_string(getpid()));
    const fs::path dest = root / "Version";
    const fs::path outside = root / "outside";
    const fs::path pkg = root / "pkg.zip";
    // Clears what an earlier run left, so every input starts from the same tree.
    fs::remove_all(root);
    Write(dest / "Update.ver", "1.0.0,1000");
    Write(dest / "a.txt", "old a");
    Write(dest / "dir" / "b.txt", "old b");
    Write(outside / "keep.txt", "keep");
    {
        // The inner scope closes the stream, so the package is fully on disk before the unpacker
        // opens it.
        std::ofstream out(pkg, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    // Taken after the package was written, so a change to the package itself is noticed too.
    const Tree before = Snapshot(root);

    const int rc = TOOLUnCompress(pkg.c_str(), dest.c_str());
    // FC_ERR_INTERNAL is the lower bound of the accepted codes and 0 the upper.
    if (rc > 0 || rc < FC_ERR_INTERNAL) Fail("result code outside the documented ones");

    const Tree after = Snapshot(root);
    for (const auto& [path, what] : after) {
        if (path == "pkg.zip" || path == "outside" || path.starts_with("outside/") || path == "Version" ||
            path.starts_with("Version/"))
            continue;
        std::fprintf(stderr, "fuzz_fc: left beside the destination: %s\n", path.c_str());
        Fail("write outside the destination");
    }
    for (const auto& [path, what] : before) {
        if (path.starts_with("Version/") || path == "Version") continue;
        auto it = after.find(path);
        if (it == after.end() || it->second != what) Fail("a file outside the destination changed");
    }
    // A failure is checked both ways: first for entries lost or changed, then for entries added.
    if (rc != FC_OK) {
        for (const auto& [path, what] : before) {
            if (!path.starts_with("Version/")) continue;
            auto it = after.find(path);
            if (it == after.end() || it->second != what) Fail("a failed unpack changed the destination");
        }
        for (const auto& [path, what] : after)
            if (path.starts_with("Version/") && !before.count(path))
                Fail("a failed unpack added to the destination");
    } else {
        // what[0] can be read because Snapshot starts every value with a kind letter.
        for (const auto& [path, what] : after)
            if (path.starts_with("Version/") && what[0] != 'd' && what[0] != 'f')
                Fail("an unpack made a link or a special file");
    }
    // Reached only when all checks pass; a trap leaves the tree on disk.
    fs::remove_all(root);
    return 0;
}
