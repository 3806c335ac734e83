/*
 * Runs the unpacker and its start-up clean-up against real temporary folders and judges them by
 * what is left on disk and by their return codes. A fixture builds a small installed version,
 * tests craft a zip beside it, call TOOLUnCompress or TOOLClearLeftovers, and compare a snapshot
 * of the tree with the expected one. Crashes are played out in forked children, which are killed
 * by a fault hook or by a signal, while the parent inspects the folder afterwards. The central
 * promise under test is that an install ends as the whole old or the whole new version, with
 * Update.ver the last file to change.
 */
#include "fc.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <locale.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <thread>

#include "zip_builder.h"

namespace fs = std::filesystem;
using ziptest::Dir;
using ziptest::Entry;
using ziptest::File;
using ziptest::Symlink;

namespace {

using Tree = std::map<std::string, std::string>;

// Everything under root, links shown but never followed.
Tree Snapshot(const fs::path& root) {
    Tree t;
    // A root that does not exist gives an empty tree; the iterator below would throw on it.
    if (!fs::exists(fs::symlink_status(root))) return t;
    for (auto it = fs::recursive_directory_iterator(root); it != fs::recursive_directory_iterator(); ++it) {
        auto rel = fs::relative(it->path(), root).string();
        auto st = it->symlink_status();
        // The type comes from symlink_status, so a link to a folder is recorded as a link. Markers
        // and file contents share one value space: a test file must not hold exactly "<dir>", or
        // it would compare equal to a folder and be rebuilt as one by the fault test.
        if (fs::is_symlink(st))
            t[rel] = "<link " + fs::read_symlink(it->path()).string() + ">";
        else if (fs::is_directory(st))
            t[rel] = "<dir>";
        else {
            // Whole contents in binary, so NUL bytes count too. Modes and times are not part of a
            // snapshot; a test that cares about them has to check them itself.
            std::ifstream in(it->path(), std::ios::binary);
            t[rel] = std::string(std::istreambuf_iterator<char>(in), {});
        }
    }
    return t;
}

// Makes missing parent folders and truncates a file that is already there. An existing file is
// rewritten in place, so any other hard link to it would see the new text as well.
void Write(const fs::path& p, const std::string& s) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << s;
}

std::string Read(const fs::path& p) {
    // A file that cannot be opened reads as an empty string. Comparing the result with non-empty
    // text therefore also proves that the file exists.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

class UnpackTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "fc_test_XXXXXX").string();
        // mkdtemp replaces the XXXXXX inside the buffer, so root_ can only be taken from tmpl
        // after this call. Each test gets a folder of its own.
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        root_ = tmpl;
        data_ = root_ / "data";
        dest_ = data_ / "Version";
        fs::create_directories(dest_);
        // The installed version is 1000 and most packages carry 1010, so the text of Update.ver
        // alone tells which version the folder claims to be. No package here touches keep.txt,
        // which shows whether old files survive.
        Write(dest_ / "Update.ver", "1.0.0,1000");
        Write(dest_ / "a.txt", "old a");
        Write(dest_ / "keep.txt", "kept");
    }
    void TearDown() override {
        // With an error code remove_all reports a failure instead of throwing, so a file that
        // cannot be removed does not fail the test during tear-down.
        std::error_code ec;
        fs::remove_all(root_, ec);
    }
    fs::path Package(const std::vector<Entry>& entries, const std::string& name = "pkg.zip") {
        // The package lies in root_, outside data_, so it does not upset ExpectNoStaging. A second
        // call with the same name overwrites the first package.
        auto p = root_ / name;
        Write(p, ziptest::Build(entries));
        return p;
    }
    int Unpack(const fs::path& pkg) { return TOOLUnCompress(pkg.c_str(), dest_.c_str()); }
    // What the destination holds after a clean unpack of pkg, from a copy of it.
    Tree Installed(const fs::path& pkg) {
        // The copy keeps the folder name Version and lives under root_/expected, away from data_,
        // so neither dest_ nor its neighbours change. It is removed before and after use, which
        // lets a test call this while it still needs the old version in dest_.
        auto copy = root_ / "expected" / "Version";
        fs::remove_all(copy.parent_path());
        fs::create_directories(copy.parent_path());
        fs::copy(dest_, copy, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
        EXPECT_EQ(TOOLUnCompress(pkg.c_str(), copy.c_str()), FC_OK);
        Tree t = Snapshot(copy);
        fs::remove_all(copy.parent_path());
        return t;
    }
    // Runs the unpack in a child with a fault of the stand-in's test hook; its wait status.
    int UnpackWithFault(const fs::path& pkg, const std::string& fault) {
        return WithFault(fault, [&] { return Unpack(pkg); });
    }
    // Forks and sets the fault variable in the child alone, so later calls in the test process run
    // without a fault. The raw wait status is returned because callers must tell a kill from a
    // normal exit.
    int WithFault(const std::string& fault, const std::function<int()>& call) {
        pid_t pid = ::fork();
        if (pid == 0) {
            ::setenv("DUNMOSS_FC_FAULT", fault.c_str(), 1);
            // An exit status holds only 0 to 255, so the result is negated here and callers negate
            // it back: -3 leaves as 3 and is read as -WEXITSTATUS(status), again -3. _exit skips
            // the exit handlers and stream flushing that the child inherited from the test
            // process.
            _exit(-call());
        }
        int status = 0;
        EXPECT_EQ(::waitpid(pid, &status, 0), pid);
        return status;
    }
    // The launcher's clean-up at start.
    int Start() { return TOOLClearLeftovers(dest_.c_str()); }
    // Looks in both places where work files could stay: beside the destination and inside it.
    // Version must be the only name in data_, so a test that puts other things there cannot use
    // this check. symlink_status makes even a dangling link count as left behind.
    void ExpectNoStaging() {
        for (const auto& e : fs::directory_iterator(data_))
            EXPECT_EQ(e.path().filename(), "Version") << "left behind: " << e.path();
        EXPECT_FALSE(fs::exists(fs::symlink_status(dest_ / ".fc-staging")));
    }

    // Nested: root_ holds data_, which holds dest_. Whatever escapes from dest_ by one or two
    // levels still lands inside root_, where a test can see it.
    fs::path root_, data_, dest_;
};

}  // namespace

TEST_F(UnpackTest, UnpacksFilesAndFoldersOverTheOldOnes) {
    // The explicit length 3 keeps the leading NUL, which would otherwise end the string at once.
    // The package has no entry for dir/sub, so that folder must be made on the way to b.bin;
    // "./c.txt" must land as c.txt, and the second dup.txt must win.
    auto pkg = Package({Dir("dir/"), File("dir/sub/b.bin", std::string("\0\1\2", 3)), File("a.txt", "new a"),
                        File("Update.ver", "1.0.0,1010"), File("./c.txt", "c"), File("dup.txt", "one"),
                        File("dup.txt", "two")});
    ASSERT_EQ(Unpack(pkg), FC_OK);
    EXPECT_EQ(Snapshot(dest_), (Tree{{"Update.ver", "1.0.0,1010"},
                                     {"a.txt", "new a"},
                                     {"c.txt", "c"},
                                     {"dir", "<dir>"},
                                     {"dir/sub", "<dir>"},
                                     {"dir/sub/b.bin", std::string("\0\1\2", 3)},
                                     {"dup.txt", "two"},
                                     {"keep.txt", "kept"}}));
    ExpectNoStaging();
    // The file must end up with mode 0644 exactly. Masking with perms::all keeps the nine read,
    // write and execute bits, so set-id and sticky bits are not compared.
    EXPECT_EQ(
        fs::status(dest_ / "a.txt").permissions() & fs::perms::all,
        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);
}

TEST_F(UnpackTest, NamesKeepTheirUtf8BytesWhateverTheLocale) {
    const std::vector<std::string> names = {"资源/界面/龙.png", "مرحبا/ملف الخريطة.txt", "😀🎮/🐉.bin",
                                            "mixed 中文 العربية 🎉.txt", "plain.txt"};
    struct Case {
        const char* locale;
        bool flagged;  // names flagged as UTF-8, or UTF-8 by the packaging tool's convention
    };
    // Four rounds: each locale with and without the zip's UTF-8 flag. The name bytes are the same
    // in all of them, so any difference on disk would come from a conversion.
    for (const Case c : {Case{"C", true}, Case{"C", false}, Case{"C.UTF-8", true}, Case{"C.UTF-8", false}}) {
        SCOPED_TRACE(std::string(c.locale) + (c.flagged ? " flagged" : " unflagged"));
        ::setenv("LANG", c.locale, 1);
        ::setenv("LC_ALL", c.locale, 1);
        // Applies the environment set just above to this process. A locale that cannot be set
        // stops the test, since the round would otherwise run under the previous one.
        ASSERT_NE(::setlocale(LC_ALL, ""), nullptr);
        // Copied into a string because a later setlocale call may overwrite the buffer it
        // returned.
        const std::string before = ::setlocale(LC_ALL, nullptr);
        std::vector<Entry> entries;
        for (const auto& n : names) {
            entries.push_back(File(n, "data of " + n));
            entries.back().utf8_flag = c.flagged;
        }
        entries.push_back(File("Update.ver", "1.0.0,1010"));
        EXPECT_EQ(Unpack(Package(entries)), FC_OK);
        for (const auto& n : names) EXPECT_EQ(Read(dest_ / n), "data of " + n) << n;
        EXPECT_EQ(Read(dest_ / "Update.ver"), "1.0.0,1010");
        EXPECT_EQ(::setlocale(LC_ALL, nullptr), before);  // the caller's locale is untouched
        ExpectNoStaging();
        // Removes the destination itself, so files of one round cannot satisfy the checks of the
        // next, and the next unpack has to make the folder again.
        fs::remove_all(dest_);
    }
    ::unsetenv("LANG");
    ::unsetenv("LC_ALL");
    ::setlocale(LC_ALL, "C");
}

TEST_F(UnpackTest, FilesAndFoldersReplaceEachOther) {
    // In the installed tree and the package alike, the later one wins.
    Write(dest_ / "x" / "deep" / "inner.txt", "x was a folder");
    Write(dest_ / "y", "y was a file");
    Write(dest_ / "w" / "kept.txt", "w stays a folder");
    // x and y change kind against the installed tree; p, r and t change kind within the package.
    // For r, the file r/s.txt comes first and must vanish when r arrives as a file. A folder entry
    // over an existing folder, as with w, must keep what is inside.
    auto pkg =
        Package({File("x", "x is a file"), File("y/z.txt", "y is a folder"), File("p", "p first a file"),
                 File("p/q.txt", "then a folder"), File("r/s.txt", "r first a folder"),
                 File("r", "then a file"), Dir("t/"), File("t", "t a file after its folder"), Dir("w/")});
    ASSERT_EQ(Unpack(pkg), FC_OK);
    EXPECT_EQ(Snapshot(dest_), (Tree{{"Update.ver", "1.0.0,1000"},  // no version file in the package
                                     {"a.txt", "old a"},
                                     {"keep.txt", "kept"},
                                     {"p", "<dir>"},
                                     {"p/q.txt", "then a folder"},
                                     {"r", "then a file"},
                                     {"t", "t a file after its folder"},
                                     {"w", "<dir>"},
                                     {"w/kept.txt", "w stays a folder"},
                                     {"x", "x is a file"},
                                     {"y", "<dir>"},
                                     {"y/z.txt", "y is a folder"}}));
    ExpectNoStaging();
}

TEST_F(UnpackTest, ALinkInTheDestinationIsReplacedNotFollowed) {
    auto outside = root_ / "outside";
    Write(outside / "f.txt", "outside");
    // An unpacker that wrote through this link would change outside/f.txt. The link has to give
    // way to a real folder, while the folder it pointed to keeps its file.
    fs::create_directory_symlink(outside, dest_ / "res");
    ASSERT_EQ(Unpack(Package({File("res/f.txt", "inside")})), FC_OK);
    EXPECT_EQ(Read(outside / "f.txt"), "outside");
    EXPECT_FALSE(fs::is_symlink(dest_ / "res"));
    EXPECT_EQ(Read(dest_ / "res" / "f.txt"), "inside");
}

TEST_F(UnpackTest, UnsafeEntriesAreRefusedAndNothingChanges) {
    // The absolute name points into root_, so an unpacker that obeyed it would write inside the
    // temporary tree, where the checks below look for it.
    const std::string abs_target = (root_ / "abs-evil.txt").string();
    struct Case {
        const char* what;
        Entry bad;
    };
    // Links are refused as such, wherever they point: "link inside" names a file of the
    // destination and still has to fail.
    const Case cases[] = {
        {"parent", File("../evil.txt", "x")},
        {"parent deeper", File("a/../../evil.txt", "x")},
        {"parent folder", Dir("../")},
        {"absolute", File(abs_target, "x")},
        {"backslashes", File("a\\..\\..\\evil.txt", "x")},
        {"control character", File("bad\x01name", "x")},
        {"empty name", File("", "x")},
        {"link out", Symlink("link", "../../evil")},
        {"link absolute", Symlink("abs", "/etc")},
        {"link inside", Symlink("inside", "a.txt")},
        {"character device", {"tty", "", 020644}},
        {"block device", {"disk", "", 060644}},
        {"socket", {"sock", "", 0140644}},
    };
    // The destination is compared after each case, the whole temporary root once at the end, which
    // also catches a stray file whose name the loop does not look for.
    const Tree before = Snapshot(dest_);
    const Tree root_before = Snapshot(root_);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Good entries before and after the bad one: none of them may land.
        auto pkg = Package(
            {File("a.txt", "new a"), File("new/file.txt", "new"), c.bad, File("Update.ver", "1.0.0,1010")});
        EXPECT_EQ(Unpack(pkg), FC_ERR_UNSAFE);
        EXPECT_EQ(Snapshot(dest_), before);
        ExpectNoStaging();
        // "../evil.txt" and "a/../../evil.txt" both resolve from dest_ to data_/evil.txt, as would
        // the backslash form if backslashes were taken as separators. The next check looks one
        // level further up.
        EXPECT_FALSE(fs::exists(fs::symlink_status(data_ / "evil.txt")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(root_ / "evil.txt")));
        EXPECT_FALSE(fs::exists(fs::symlink_status(abs_target)));
    }
    auto root_after = Snapshot(root_);
    // The test wrote pkg.zip itself, so it is dropped from the comparison.
    root_after.erase("pkg.zip");
    auto root_expected = root_before;
    root_expected.erase("pkg.zip");
    EXPECT_EQ(root_after, root_expected);
}

TEST_F(UnpackTest, DamagedOrMissingPackagesFailWithoutChanges) {
    const Tree before = Snapshot(dest_);
    const std::string payload(64 * 1024, 'p');
    const std::string good =
        ziptest::Build({File("a.txt", "new a"), File("big.bin", payload), File("Update.ver", "1.0.0,1010")});

    std::string bad_crc = good;
    // Entries are stored uncompressed, so the payload appears verbatim in the zip. Flipping one
    // bit 1000 bytes into it leaves all sizes and offsets valid, and only the checksum can reveal
    // the damage.
    bad_crc[good.find(payload) + 1000] ^= 1;
    struct Case {
        const char* what;
        std::string bytes;
        int code;
    };
    // The zip is 65845 bytes long and big.bin's data spans offsets 77 to 65612, so half the file,
    // 32922 bytes, ends inside that data, after a.txt has already been read whole. Dropping the
    // last byte cuts the end record's final field and leaves all entry data intact.
    const Case cases[] = {
        {"truncated in the data", good.substr(0, good.size() / 2), FC_ERR_READ},
        {"without its last byte", good.substr(0, good.size() - 1), FC_ERR_READ},
        {"bad checksum", bad_crc, FC_ERR_READ},
        {"not a zip", "just some text, not a package", FC_ERR_READ},
        {"empty file", "", FC_ERR_READ},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Write(root_ / "bad.zip", c.bytes);
        EXPECT_EQ(Unpack(root_ / "bad.zip"), c.code);
        EXPECT_EQ(Snapshot(dest_), before);
        ExpectNoStaging();
    }
    // A missing package has a code of its own, apart from a damaged one. Arguments are checked
    // before the package is opened: absent.zip with a null destination gives FC_ERR_ARGUMENT, not
    // FC_ERR_OPEN.
    EXPECT_EQ(Unpack(root_ / "absent.zip"), FC_ERR_OPEN);
    EXPECT_EQ(TOOLUnCompress(nullptr, dest_.c_str()), FC_ERR_ARGUMENT);
    EXPECT_EQ(TOOLUnCompress((root_ / "absent.zip").c_str(), nullptr), FC_ERR_ARGUMENT);
    EXPECT_EQ(TOOLUnCompress("", dest_.c_str()), FC_ERR_ARGUMENT);
    EXPECT_EQ(Snapshot(dest_), before);
}

TEST_F(UnpackTest, APackageWithoutEntriesIsRefused) {
    // The zip reader cannot tell an archive without entries from some other file.
    const Tree before = Snapshot(dest_);
    // Without entries Build writes just the 22-byte end record. That is a well-formed empty zip,
    // yet it must be reported as unreadable.
    EXPECT_EQ(Unpack(Package({})), FC_ERR_READ);
    EXPECT_EQ(Snapshot(dest_), before);
}

TEST_F(UnpackTest, APipeEntryLandsAsAPlainFile) {
    // The zip reader hands such an entry over as a plain file; no pipe reaches the disk.
    ASSERT_EQ(Unpack(Package({{"pipe", "", 010644}})), FC_OK);
    EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(dest_ / "pipe")));
}

TEST_F(UnpackTest, DestinationIsMadeAndMayBeGivenLoosely) {
    auto pkg = Package({File("f.txt", "f"), File("Update.ver", "1.0.0,1010")});
    auto fresh = data_ / "Fresh";
    // The destination does not exist yet and ends in a slash; both must be accepted. The root
    // folder, tried below, must be refused.
    ASSERT_EQ(TOOLUnCompress(pkg.c_str(), (fresh.string() + "/").c_str()), FC_OK);
    EXPECT_EQ(Read(fresh / "f.txt"), "f");
    EXPECT_EQ(TOOLUnCompress(pkg.c_str(), "/"), FC_ERR_ARGUMENT);

    // Relative paths are the caller's, and the caller's current folder stays as it was.
    auto cwd = fs::current_path();
    // Both relative paths now resolve against root_, so "data/Relative" means data_/Relative. The
    // old working folder is restored before TearDown deletes root_.
    fs::current_path(root_);
    EXPECT_EQ(TOOLUnCompress("pkg.zip", "data/Relative"), FC_OK);
    EXPECT_EQ(fs::current_path(), root_);
    fs::current_path(cwd);
    EXPECT_EQ(Read(data_ / "Relative" / "f.txt"), "f");
}

TEST_F(UnpackTest, WhatAKilledRunLeftIsClearedFirstAndNothingElse) {
    // The staging folder of a run killed before its commit record.
    Write(dest_ / ".fc-staging" / "0", "junk");
    // This record still has its partial name, so it must not be acted on. It pairs staged file 0
    // with junk.bin; had it been obeyed, junk.bin would appear in the destination, which is
    // checked below.
    Write(dest_ / ".fc-staging" / "commit.part", "fc-commit 1\nf 0 junk.bin\n");
    // Trees that earlier releases built beside the destination, by their exact names.
    for (const char* tree : {".Version.unpacking", ".Version.unpacking-1", ".Version.unpacking-12"})
        Write(data_ / tree / "half-written.bin", "junk");
    // A user's names that only look like them.
    const std::vector<std::string> users = {
        ".Version.unpacking-notes.txt", ".Version.unpacking-", ".Version.unpackingX",
        ".Version.unpacking-01",        ".fc-staging",         "Version.unpacking-2"};
    for (const auto& n : users) Write(data_ / n, "the user's");
    Write(dest_ / "sub" / ".fc-staging" / "0", "the game's");

    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "at start" : "at the next unpack");
        if (round == 0) {
            EXPECT_EQ(Start(), FC_OK);
        } else {
            // Only the staging folder is planted again. This round shows that an unpack clears it
            // without a start in between, and that the user's files outlive an unpack too.
            Write(dest_ / ".fc-staging" / "0", "junk");
            ASSERT_EQ(Unpack(Package({File("f.txt", "f")})), FC_OK);
            EXPECT_EQ(Read(dest_ / "f.txt"), "f");
        }
        EXPECT_FALSE(fs::exists(dest_ / ".fc-staging"));
        EXPECT_FALSE(fs::exists(dest_ / "junk.bin"));
        for (const char* tree : {".Version.unpacking", ".Version.unpacking-1", ".Version.unpacking-12"})
            EXPECT_FALSE(fs::exists(data_ / tree)) << tree;
        for (const auto& n : users) EXPECT_EQ(Read(data_ / n), "the user's") << n;
        EXPECT_EQ(Read(dest_ / "sub" / ".fc-staging" / "0"), "the game's");
    }
    // Neither package nor clean-up brought a version file, so the old one must still stand.
    EXPECT_EQ(Read(dest_ / "Update.ver"), "1.0.0,1000");
    // No destination yet: nothing to clear, no folder made.
    EXPECT_EQ(TOOLClearLeftovers((data_ / "Absent").c_str()), FC_OK);
    EXPECT_FALSE(fs::exists(data_ / "Absent"));
}

TEST_F(UnpackTest, PackageEntriesUnderTheUnpackersOwnNameAreRefused) {
    const Tree before = Snapshot(dest_);
    // Besides the plain name, the list has a "./" prefix that must be stripped before comparing,
    // and another letter case, which a case-insensitive file system would treat as the same
    // folder. Letting such an entry through would allow a package to supply its own commit record.
    for (const char* name : {".fc-staging/commit", ".fc-staging/0", ".fc-staging", "./.fc-staging/x",
                             ".FC-Staging/commit", ".fc-staging/"}) {
        SCOPED_TRACE(name);
        const bool dir = std::string(name).back() == '/';
        auto pkg = Package(
            {File("a.txt", "new a"), dir ? Dir(name) : File(name, "x"), File("Update.ver", "1.0.0,1010")});
        EXPECT_EQ(Unpack(pkg), FC_ERR_UNSAFE);
        EXPECT_EQ(Snapshot(dest_), before);
        ExpectNoStaging();
    }
    // Names that only look like it are the package's own.
    for (const char* name : {".fc-staging2/x", ".fc-stagin", "sub/.fc-staging/commit", "fc-staging"}) {
        SCOPED_TRACE(name);
        ASSERT_EQ(Unpack(Package({File(name, "ok")})), FC_OK);
        EXPECT_EQ(Read(dest_ / name), "ok");
        ExpectNoStaging();
    }
}

TEST_F(UnpackTest, ADestinationReachedByALinkIsInstalledInsideItsTarget) {
    // The data folder names the version folder by a link to another place.
    auto elsewhere = root_ / "elsewhere";
    fs::create_directories(elsewhere);
    // The installed folder moves away and a link takes its old place, so dest_ still works as a
    // path while its contents live in elsewhere/Target.
    fs::rename(dest_, elsewhere / "Target");
    fs::create_directory_symlink(elsewhere / "Target", dest_);
    // Names beside the target that are not the player's.
    const std::vector<std::string> beside = {".Target.unpacking", ".Target.unpacking-1", ".Version.unpacking",
                                             ".Version.unpacking-2", ".fc-staging"};
    // Leftover trees belong beside the path the caller gave, not beside the link's target. Names
    // built from either Version or Target must therefore survive in elsewhere, while the staging
    // folder inside the target is cleared.
    for (const auto& n : beside) Write(elsewhere / n, "not the player's");
    Write(elsewhere / "Target" / ".fc-staging" / "0", "junk");

    EXPECT_EQ(Start(), FC_OK);
    auto pkg = Package({File("a.txt", "new a"), File("d/b.txt", "b"), File("Update.ver", "1.0.0,1010")});
    ASSERT_EQ(Unpack(pkg), FC_OK);
    EXPECT_EQ(Start(), FC_OK);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(dest_)));
    EXPECT_EQ(Snapshot(elsewhere / "Target"), (Tree{{"Update.ver", "1.0.0,1010"},
                                                    {"a.txt", "new a"},
                                                    {"d", "<dir>"},
                                                    {"d/b.txt", "b"},
                                                    {"keep.txt", "kept"}}));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(elsewhere)) names.insert(e.path().filename().string());
    std::set<std::string> expected(beside.begin(), beside.end());
    expected.insert("Target");
    // Comparing whole sets catches a name that went missing as well as one that was added beside
    // the target.
    EXPECT_EQ(names, expected);
    for (const auto& n : beside) EXPECT_EQ(Read(elsewhere / n), "not the player's") << n;
    ExpectNoStaging();
}

TEST_F(UnpackTest, AFullDiskFailsAndLeavesTheDestination) {
    const Tree before = Snapshot(dest_);
    auto pkg = Package({File("a.txt", "new a"), File("big.bin", std::string(4 << 20, 'b')),
                        File("Update.ver", "1.0.0,1010")});
    // A file-size limit stands in for the full disk, in a child so the test process keeps its own limits.
    pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::signal(SIGXFSZ, SIG_IGN);
        // 1 << 20 is 1 MiB: a.txt fits, while the 4 MiB big.bin fails partway. The package was
        // written before the fork and reading it is not limited. With SIGXFSZ ignored, the write
        // returns an error instead of killing the child.
        struct rlimit lim = {1 << 20, 1 << 20};
        ::setrlimit(RLIMIT_FSIZE, &lim);
        _exit(-Unpack(pkg));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(-WEXITSTATUS(status), FC_ERR_WRITE);
    EXPECT_EQ(Snapshot(dest_), before);
    ExpectNoStaging();
}

TEST_F(UnpackTest, AFaultAtAnyStepLeavesTheWholeOldOrTheWholeNewVersion) {
    Write(dest_ / "old" / "only.txt", "only in the old version");
    Write(dest_ / "x" / "inner.txt", "x becomes a file");
    Write(dest_ / "y", "y becomes a folder");
    for (int i = 0; i < 20; ++i)
        Write(dest_ / "many" / ("f" + std::to_string(i)), "old " + std::to_string(i));
    // Another name of an old file: the install never writes through it.
    std::error_code no_links;
    // On a file system without hard links this sets no_links, and the checks that need the second
    // name are skipped.
    fs::create_hard_link(dest_ / "a.txt", root_ / "a-elsewhere", no_links);
    std::vector<Entry> entries = {File("Update.ver", "1.0.0,1010"), File("a.txt", "new a"),
                                  File("x", "x is a file"),         File("y/z.txt", "y is a folder"),
                                  File("n/e/w/deep.txt", "new"),    File("资源/龙.txt", "龙")};
    // Only the even-numbered files get new contents. The odd ones must keep their old text in the
    // new version, so a mixed folder is the correct result here.
    for (int i = 0; i < 20; i += 2) entries.push_back(File("many/f" + std::to_string(i), "new"));
    auto pkg = Package(entries);
    const Tree old_version = Snapshot(dest_);
    // The expected new tree comes from a fault-free unpack into a copy, so dest_ still holds the
    // old version when the cases start. The assertion below guards against two equal trees, with
    // which each outcome would pass.
    const Tree new_version = Installed(pkg);
    ASSERT_NE(old_version, new_version);

    struct Case {
        const char* fault;
        bool new_version;  // what a start's clean-up leaves
        int code;          // the result of a run that fails; none for a kill
    };
    const Case cases[] = {
        {"fail:entry:3", false, FC_ERR_WRITE},
        {"kill:entry:3", false, 0},
        {"fail:staged", false, FC_ERR_WRITE},
        {"kill:staged", false, 0},
        {"fail:recorded", false, FC_ERR_WRITE},
        {"kill:recorded", false, 0},
        // The record is the point of no return: from here on, forward.
        {"fail:committed", true, FC_ERR_COMMIT},
        {"kill:committed", true, 0},
        {"kill:placed:1", true, 0},
        {"kill:placed:7", true, 0},
        {"fail:placed:5", true, FC_ERR_COMMIT},
        {"kill:placed:16", true, 0},
        // The new version is in place: what fails afterwards is only a warning.
        {"fail:installed", true, FC_OK},
        {"kill:installed", true, 0},
        {"fail:flushed", true, FC_OK},
        {"kill:flushed", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.fault);
        int status = UnpackWithFault(pkg, c.fault);
        // rfind with position 0 tests for a prefix. A kill case must really die by SIGKILL; a
        // normal exit would mean that its fault point was not reached.
        if (std::string(c.fault).rfind("kill", 0) == 0) {
            EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << status;
        } else {
            ASSERT_TRUE(WIFEXITED(status)) << status;
            EXPECT_EQ(-WEXITSTATUS(status), c.code);
            // A run that returns success has the whole new version in place already.
            if (c.code == FC_OK) {
                EXPECT_EQ(Read(dest_ / "Update.ver"), "1.0.0,1010");
            }
        }
        // Until the version file moves, it names the old version.
        if (!c.new_version) {
            EXPECT_EQ(Read(dest_ / "Update.ver"), "1.0.0,1000");
        }
        // A start killed inside its own clean-up, after one more move, changes nothing of that.
        int again = WithFault("kill:placed:1", [&] { return Start(); });
        // Both endings are right: a clean-up with files left to move is killed after the first,
        // while one with nothing to move does not reach the fault and exits with 0.
        EXPECT_TRUE(WIFSIGNALED(again) || (WIFEXITED(again) && WEXITSTATUS(again) == 0)) << again;
        EXPECT_EQ(Start(), FC_OK);
        // The unhindered start must now reach the tree this case calls for, even though the
        // clean-up before it may have been cut short.
        EXPECT_EQ(Snapshot(dest_), c.new_version ? new_version : old_version);
        ExpectNoStaging();
        if (!no_links) {
            // The second name still shows the old text, so a.txt was replaced by a new file and
            // not rewritten in place.
            EXPECT_EQ(Read(root_ / "a-elsewhere"), "old a");
        }
        // A second clean-up finds nothing to do.
        EXPECT_EQ(Start(), FC_OK);
        EXPECT_EQ(Snapshot(dest_), c.new_version ? new_version : old_version);
        // The next run installs the package.
        ASSERT_EQ(Unpack(pkg), FC_OK);
        EXPECT_EQ(Snapshot(dest_), new_version);
        ExpectNoStaging();
        // Back to the old version for the next case.
        fs::remove_all(dest_);
        fs::create_directories(dest_);
        // The map is sorted, so a folder comes before its contents. The old version holds no
        // links, so folders and plain files are enough to rebuild it.
        for (const auto& [rel, data] : old_version)
            if (data == "<dir>")
                fs::create_directories(dest_ / rel);
            else
                Write(dest_ / rel, data);
        if (!no_links) {
            // The loop above made a.txt a separate file. Linking it to a-elsewhere again restores
            // the shared file, without which the check on the old text would prove nothing in
            // later cases.
            fs::remove(dest_ / "a.txt");
            fs::create_hard_link(root_ / "a-elsewhere", dest_ / "a.txt");
        }
    }
}

// chattr, or an empty string when the file system or the user cannot set the flag.
std::string SetImmutable(const fs::path& p, bool on) {
    std::string cmd = std::string("chattr ") + (on ? "+i" : "-i") + " '" + p.string() + "' 2>/dev/null";
    // "ok" is only a non-empty marker: callers test for an empty result and skip, since without
    // the flag their test has no obstacle to meet.
    return std::system(cmd.c_str()) == 0 ? "ok" : "";
}

TEST_F(UnpackTest, ADestinationThatCannotBeWrittenKeepsTheOldVersion) {
    auto pkg = Package({File("a.txt", "new a"), File("n/new.txt", "new"), File("Update.ver", "1.0.0,1010")});
    const Tree old_version = Snapshot(dest_);
    if (SetImmutable(dest_, true).empty())
        GTEST_SKIP() << "chattr +i needs root and a file system that has it";
    int code = Unpack(pkg);
    // The flag goes before any check, so TearDown can delete the tree even if one fails. An
    // immutable folder accepts no new names, hence no staging folder and an error before the
    // commit point: FC_ERR_WRITE, not FC_ERR_COMMIT.
    SetImmutable(dest_, false);
    EXPECT_EQ(code, FC_ERR_WRITE);
    EXPECT_EQ(Snapshot(dest_), old_version);
    ExpectNoStaging();
}

TEST_F(UnpackTest, AnOldFileThatCannotBeReplacedIsReplacedByTheFirstStartThatCan) {
    auto pkg = Package({File("a.txt", "new a"), File("n/new.txt", "new"), File("Update.ver", "1.0.0,1010")});
    const Tree new_version = Installed(pkg);
    if (SetImmutable(dest_ / "a.txt", true).empty())
        GTEST_SKIP() << "chattr +i needs root and a file system that has it";
    // Committed but not in place: a failure, the version file still the old one.
    int code = Unpack(pkg);
    // The commit record exists by now, so this start tries to finish the install and meets the
    // same immutable file. Its result and the version text are collected while the flag is on and
    // checked after it is off.
    int start = Start();
    const std::string version = Read(dest_ / "Update.ver");
    SetImmutable(dest_ / "a.txt", false);
    EXPECT_EQ(code, FC_ERR_COMMIT);
    EXPECT_EQ(start, FC_ERR_COMMIT);
    EXPECT_EQ(version, "1.0.0,1000");
    // Once it can go, the start's clean-up finishes the install.
    EXPECT_EQ(Start(), FC_OK);
    EXPECT_EQ(Snapshot(dest_), new_version);
    ExpectNoStaging();
}

TEST_F(UnpackTest, AnOldFolderThePackageDoesNotTouchIsNeverRead) {
    if (::geteuid() == 0) GTEST_SKIP() << "root reads every folder";
    Write(dest_ / "locked" / "f.txt", "f");
    auto pkg = Package({File("a.txt", "new a"), File("Update.ver", "1.0.0,1010")});
    // Without permissions the folder cannot be listed or entered, so an unpacker that copied or
    // scanned the old tree would fail here. Access is given back before the checks, which read
    // f.txt, and before the tear-down.
    fs::permissions(dest_ / "locked", fs::perms::none);
    int code = Unpack(pkg);
    fs::permissions(dest_ / "locked", fs::perms::owner_all);
    EXPECT_EQ(code, FC_OK);
    EXPECT_EQ(Read(dest_ / "a.txt"), "new a");
    EXPECT_EQ(Read(dest_ / "locked" / "f.txt"), "f");
    ExpectNoStaging();
}

TEST_F(UnpackTest, AKilledUnpackNeverAdvancesTheVersionEarlyAndRunsAgain) {
    // The version file comes first in the package, yet it must land last.
    std::vector<Entry> entries = {File("Update.ver", "1.0.0,1010")};
    // 300 files of 128 KiB make 37.5 MiB in seven folders, enough work for a kill to land in the
    // middle. File 30, for example, is d2/f30, filled with the letter e.
    for (int i = 0; i < 300; ++i)
        entries.push_back(File("d" + std::to_string(i % 7) + "/f" + std::to_string(i),
                               std::string(128 * 1024, char('a' + i % 26))));
    auto pkg = Package(entries);
    auto complete = [&] {
        // Starts at 1 because entry 0 is the version file. Only presence and size are compared,
        // which is enough to spot a missing or cut-off file.
        for (std::size_t i = 1; i < entries.size(); ++i)
            if (!fs::exists(dest_ / entries[i].name) ||
                fs::file_size(dest_ / entries[i].name) != entries[i].data.size())
                return false;
        return true;
    };
    // The delays run from 0 to 80 ms, so the kill may come before the child has done anything,
    // midway, or after it has finished. No particular ending is demanded; the checks hold for
    // each.
    for (int delay_us : {0, 500, 2000, 5000, 10000, 20000, 40000, 80000}) {
        SCOPED_TRACE(delay_us);
        fs::remove_all(dest_);
        fs::create_directories(dest_);
        Write(dest_ / "Update.ver", "1.0.0,1000");
        pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) _exit(-Unpack(pkg));
        std::this_thread::sleep_for(std::chrono::microseconds(delay_us));
        ::kill(pid, SIGKILL);
        int status = 0;
        // Waiting reaps the child and makes sure it is gone before the folder is examined.
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        // Before the clean-up the version file may be old while files are new, never the reverse.
        if (Read(dest_ / "Update.ver") == "1.0.0,1010") {
            EXPECT_TRUE(complete());
        }
        ASSERT_EQ(Start(), FC_OK);
        if (Read(dest_ / "Update.ver") == "1.0.0,1010") {
            EXPECT_TRUE(complete());
        } else {
            EXPECT_EQ(Read(dest_ / "Update.ver"), "1.0.0,1000");
            // If the version is still old, the clean-up must leave exactly the starting tree, with
            // none of the 300 files in it.
            EXPECT_EQ(Snapshot(dest_), (Tree{{"Update.ver", "1.0.0,1000"}}));
        }
        // The next launch applies the package again.
        ASSERT_EQ(Unpack(pkg), FC_OK);
        EXPECT_EQ(Read(dest_ / "Update.ver"), "1.0.0,1010");
        EXPECT_TRUE(complete());
        ExpectNoStaging();
    }
}

// The preloaded stand-in of a plain file system (fc_test.plain_fs) is in force
// when it says so: otherwise that run would prove nothing.
TEST(PlainFileSystem, TheStandInRefusesWhatSuchFileSystemsLack) {
    if (!std::getenv("DUNMOSS_FC_TEST_PLAIN_FS")) GTEST_SKIP() << "not under the plain file system stand-in";
    std::string tmpl = (fs::temp_directory_path() / "fc_plain_XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    const fs::path dir = tmpl;
    // Both files exist, so on an ordinary Linux file system the link and the exchange below would
    // be expected to work. Their failure, with these exact errors, is what shows that the replaced
    // calls are in use.
    Write(dir / "a", "a");
    Write(dir / "b", "b");
    errno = 0;
    EXPECT_NE(::link((dir / "a").c_str(), (dir / "c").c_str()), 0);
    EXPECT_EQ(errno, EPERM);
    EXPECT_NE(::renameat2(AT_FDCWD, (dir / "a").c_str(), AT_FDCWD, (dir / "b").c_str(), RENAME_EXCHANGE), 0);
    EXPECT_EQ(errno, EINVAL);
    // Opened as a folder on purpose: only a folder's fsync is refused, while a file's is passed on
    // to the real call.
    int d = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(d, 0);
    EXPECT_NE(::fsync(d), 0);
    EXPECT_EQ(errno, EINVAL);
    EXPECT_NE(::syncfs(d), 0);
    ::close(d);
    fs::remove_all(dir);
}
