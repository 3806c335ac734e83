#include "packaged/app_file_reader.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <zip.h>

#include <fstream>
#include <map>

#include "settings/settings.h"

namespace fs = std::filesystem;
using packaged::AppFileReader;
using packaged::PackageError;

namespace {

std::vector<std::uint8_t> B(std::string_view s) {
    return {s.begin(), s.end()};
}

class AppFileReaderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string tmpl = (fs::temp_directory_path() / "packaged_test_XXXXXX").string();
        ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
        dir_ = tmpl;
        AppFileReader::ResetForTesting();
        settings::Settings::Instance().Reset();
    }
    void TearDown() override {
        AppFileReader::ResetForTesting();
        settings::Settings::Instance().Reset();
        std::error_code ec;
        fs::remove_all(dir_, ec);
    }

    // A package like an installed app: code and manifest at the root, assets under "assets/".
    fs::path MakePackage(const std::map<std::string, std::string>& entries, bool store = false) {
        auto path = dir_ / "app.zip";
        int err = 0;
        zip_t* z = zip_open(path.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        EXPECT_NE(z, nullptr);
        for (const auto& [name, data] : entries) {
            if (name.back() == '/') {
                EXPECT_GE(zip_dir_add(z, name.substr(0, name.size() - 1).c_str(), 0), 0);
                continue;
            }
            zip_source_t* src = zip_source_buffer(z, data.data(), data.size(), 0);
            zip_int64_t idx = zip_file_add(z, name.c_str(), src, ZIP_FL_OVERWRITE);
            EXPECT_GE(idx, 0);
            if (store) zip_set_file_compression(z, static_cast<zip_uint64_t>(idx), ZIP_CM_STORE, 0);
        }
        EXPECT_EQ(zip_close(z), 0);
        return path;
    }

    fs::path dir_;
};

}  // namespace

TEST_F(AppFileReaderTest, ReadsAssetsByRelativePath) {
    auto pkg = MakePackage({{"AndroidManifest.xml", "<manifest/>"},
                            {"assets/android/clr/eg1.bin", std::string(100000, 'e')},
                            {"assets/android/clr/tp1.bin", ""},
                            {"assets/android/", ""}});
    AppFileReader::SetPackage(pkg);
    AppFileReader::Init();
    ASSERT_TRUE(AppFileReader::IsInitialized());
    EXPECT_EQ(AppFileReader::PackagePath(), pkg);

    auto eg1 = AppFileReader::ReadAllBytes("android/clr/eg1.bin");
    ASSERT_TRUE(eg1);
    EXPECT_EQ(*eg1, B(std::string(100000, 'e')));
    // An empty file is bytes, not a missing file.
    auto tp1 = AppFileReader::ReadAllBytes("android/clr/tp1.bin");
    ASSERT_TRUE(tp1);
    EXPECT_TRUE(tp1->empty());
    EXPECT_TRUE(AppFileReader::Exists("android/clr/eg1.bin"));
}

TEST_F(AppFileReaderTest, MissingNamesFoldersAndFilesOutsideTheAssetsAreMissing) {
    auto pkg =
        MakePackage({{"AndroidManifest.xml", "<manifest/>"}, {"assets/android/", ""}, {"assets/a.txt", "a"}});
    AppFileReader::SetPackage(pkg);
    AppFileReader::Init();
    for (const char* name : {"b.txt", "android", "android/", "", "../AndroidManifest.xml",
                             "AndroidManifest.xml", "A.TXT", "/a.txt"}) {
        EXPECT_FALSE(AppFileReader::ReadAllBytes(name)) << name;
        EXPECT_FALSE(AppFileReader::Exists(name)) << name;
    }
}

TEST_F(AppFileReaderTest, InitFailsCleanlyAndReadsThenRaise) {
    EXPECT_THROW(AppFileReader::Init(), PackageError);  // nothing set
    EXPECT_THROW(AppFileReader::ReadAllBytes("a.txt"), PackageError);
    EXPECT_FALSE(AppFileReader::Exists("a.txt"));

    std::ofstream(dir_ / "junk.zip") << "this is not a zip";
    AppFileReader::SetPackage(dir_ / "junk.zip");
    EXPECT_THROW(AppFileReader::Init(), PackageError);
    EXPECT_FALSE(AppFileReader::IsInitialized());

    AppFileReader::SetPackage(dir_ / "absent.zip");
    try {
        AppFileReader::Init();
        FAIL();
    } catch (const PackageError& e) {
        EXPECT_NE(std::string(e.what()).find("absent.zip"), std::string::npos);
    }
}

TEST_F(AppFileReaderTest, OpensOncePerProcess) {
    auto pkg = MakePackage({{"assets/a.txt", "first"}});
    AppFileReader::SetPackage(pkg);
    AppFileReader::Init();
    // The open package stays: neither a second Init nor a new path changes it.
    AppFileReader::SetPackage(dir_ / "other.zip");
    AppFileReader::Init();
    EXPECT_EQ(AppFileReader::PackagePath(), pkg);
    EXPECT_EQ(*AppFileReader::ReadAllBytes("a.txt"), B("first"));
}

TEST_F(AppFileReaderTest, PackageFromTheSettingsWithOwnPrefix) {
    auto pkg = MakePackage({{"assets/a.txt", "from settings"}});
    settings::Settings::Instance().Set("packaged.app_package", pkg.string());
    AppFileReader::Init();
    EXPECT_EQ(*AppFileReader::ReadAllBytes("a.txt"), B("from settings"));

    AppFileReader::ResetForTesting();
    AppFileReader::SetPackage(pkg, "");
    AppFileReader::Init();
    EXPECT_EQ(*AppFileReader::ReadAllBytes("assets/a.txt"), B("from settings"));
}

TEST_F(AppFileReaderTest, DamagedEntryRaises) {
    const std::string payload(4096, 'p');
    auto pkg = MakePackage({{"assets/a.bin", payload}}, /*store=*/true);
    // Flip one byte of the stored data: the checksum no longer matches.
    std::fstream f(pkg, std::ios::in | std::ios::out | std::ios::binary);
    std::string all((std::istreambuf_iterator<char>(f)), {});
    auto at = all.find(payload);
    ASSERT_NE(at, std::string::npos);
    f.seekp(static_cast<std::streamoff>(at + 100));
    f.put('X');
    f.close();

    AppFileReader::SetPackage(pkg);
    AppFileReader::Init();
    EXPECT_THROW(AppFileReader::ReadAllBytes("a.bin"), PackageError);
}
