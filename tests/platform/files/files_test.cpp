/*
 * Runs the file helpers against real files in a temporary folder and checks contents, queries and
 * failures. Failures are expected as FileError, whose error code is compared with the errno value
 * of the cause. Each test works in a folder of its own, created before it and removed with all its
 * content afterwards.
 */
#include "files/files.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace fs = std::filesystem;

namespace {

class FilesTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp replaces the X's in place and creates the folder, so the string must be
        // writable.
        std::string tmpl = (fs::temp_directory_path() / "files_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
    }
    void TearDown() override {
        std::error_code ec;
        // The overload with an error code does not throw, so a failed cleanup does not fail the
        // test.
        fs::remove_all(dir_, ec);
    }
    fs::path dir_;
};

files::Bytes B(std::string_view s) {
    return files::Bytes(s.begin(), s.end());
}

// Gives the error code of the FileError that f raises, or 0 if it raises nothing, so a missing
// error shows up as a mismatch. Other exception types pass through.
int ErrnoOf(const std::function<void()>& f) {
    try {
        f();
    } catch (const files::FileError& e) {
        return e.code().value();
    }
    return 0;
}

}  // namespace

TEST_F(FilesTest, WriteTruncatesAndAppendAddsAtTheEnd) {
    auto p = dir_ / "a.bin";
    files::AppendAllBytes(p, B("ab"));  // creates
    files::AppendAllBytes(p, B("cd"));
    EXPECT_EQ(files::ReadAllText(p), "abcd");
    // Writing a shorter text must leave "x" and not "xbcd".
    files::WriteAllText(p, "x");
    EXPECT_EQ(files::ReadAllBytes(p), B("x"));
    EXPECT_EQ(files::FileSize(p), 1u);
    files::WriteAllBytes(p, {});
    EXPECT_TRUE(files::ReadAllBytes(p).empty());
}

TEST_F(FilesTest, QueriesTellFilesFromFolders) {
    auto f = dir_ / "Update.ver";
    auto d = dir_ / "sub";
    files::WriteAllText(f, "1.0.0,1010");
    files::CreateDirectory(d);
    EXPECT_TRUE(files::FileExists(f));
    EXPECT_FALSE(files::DirectoryExists(f));
    EXPECT_FALSE(files::FileExists(d));
    EXPECT_TRUE(files::DirectoryExists(d));
    EXPECT_TRUE(files::Exists(f));
    EXPECT_TRUE(files::Exists(d));
    EXPECT_FALSE(files::Exists(dir_ / "none"));
    // A missing parent folder is a plain no for a query, not an error.
    EXPECT_FALSE(files::FileExists(dir_ / "none" / "deeper"));
}

TEST_F(FilesTest, ReadErrorsNameThePathAndTheCause) {
    EXPECT_EQ(ErrnoOf([&] { files::ReadAllBytes(dir_ / "missing"); }), ENOENT);
    // A folder where a file is expected (an "Update.ver" folder) does not read.
    files::CreateDirectory(dir_ / "Update.ver");
    // On Linux a folder can be opened for reading and only the read itself fails, so checking the
    // open alone would miss this case.
    EXPECT_EQ(ErrnoOf([&] { files::ReadAllBytes(dir_ / "Update.ver"); }), EISDIR);
    EXPECT_THROW(files::FileSize(dir_ / "Update.ver"), files::FileError);
    try {
        files::ReadAllText(dir_ / "missing");
        // Reached only when nothing was thrown; without it the test would pass silently.
        FAIL();
    } catch (const files::FileError& e) {
        EXPECT_EQ(e.path(), dir_ / "missing");
        EXPECT_NE(std::string(e.what()).find("missing"), std::string::npos);
    }
}

TEST_F(FilesTest, UnreadableFileRaises) {
    if (::geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    auto p = dir_ / "secret";
    files::WriteAllText(p, "x");
    // Takes the read right from the owner too. The file can still be removed afterwards, since
    // that depends on the rights of the folder.
    fs::permissions(p, fs::perms::none);
    EXPECT_EQ(ErrnoOf([&] { files::ReadAllBytes(p); }), EACCES);
}

TEST_F(FilesTest, WriteErrorsRaise) {
    EXPECT_EQ(ErrnoOf([&] { files::WriteAllText(dir_ / "no" / "such" / "f", "x"); }), ENOENT);
    // A full disk shows as an error, never as a short file reported written.
    if (fs::exists("/dev/full")) {
        // /dev/full takes no data and answers writes with ENOSPC. The buffer holds 65536 bytes.
        files::Bytes big(1 << 16, 7);
        EXPECT_EQ(ErrnoOf([&] { files::AppendAllBytes("/dev/full", big); }), ENOSPC);
    }
}

TEST_F(FilesTest, FoldersAreMadeAndDeletedRecursively) {
    auto deep = dir_ / "Version" / "android" / "clr";
    files::CreateDirectory(deep);
    files::CreateDirectory(deep);  // again: nothing
    files::WriteAllText(deep / "eg1.bin", "code");
    files::WriteAllText(dir_ / "Version" / "Update.ver", "1.0.0,1010");
    files::DeleteDirectory(dir_ / "Version");
    EXPECT_FALSE(files::Exists(dir_ / "Version"));
    files::DeleteDirectory(dir_ / "Version");  // missing: nothing
    files::DeleteFile(dir_ / "nothing");       // missing: nothing
}

TEST_F(FilesTest, WrongKindInTheWayRaises) {
    files::WriteAllText(dir_ / "file", "x");
    files::CreateDirectory(dir_ / "folder");
    EXPECT_THROW(files::CreateDirectory(dir_ / "file"), files::FileError);
    // Here the regular file stands in the middle of the path rather than at its end.
    EXPECT_THROW(files::CreateDirectory(dir_ / "file" / "below"), files::FileError);
    EXPECT_THROW(files::DeleteDirectory(dir_ / "file"), files::FileError);
    EXPECT_THROW(files::DeleteFile(dir_ / "folder"), files::FileError);
    // The refused calls must have left both the file and the folder in place.
    EXPECT_TRUE(files::FileExists(dir_ / "file"));
    EXPECT_TRUE(files::DirectoryExists(dir_ / "folder"));
    files::DeleteFile(dir_ / "file");
    EXPECT_FALSE(files::Exists(dir_ / "file"));
}

TEST_F(FilesTest, DeleteDirectoryDoesNotFollowLinksOut) {
    auto outside = dir_ / "outside";
    files::CreateDirectory(outside);
    files::WriteAllText(outside / "keep", "x");
    files::CreateDirectory(dir_ / "Version");
    // Deleting the tree must remove the link itself and not descend into its target, which lies
    // beside the tree.
    fs::create_directory_symlink(outside, dir_ / "Version" / "link");
    files::DeleteDirectory(dir_ / "Version");
    EXPECT_TRUE(files::FileExists(outside / "keep"));
}
