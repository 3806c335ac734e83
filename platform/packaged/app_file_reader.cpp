#include "app_file_reader.h"

#include <zip.h>

#include <memory>
#include <mutex>

#include "settings/settings.h"

namespace packaged {

namespace {

struct ZipCloser {
    void operator()(zip_t* z) const { zip_discard(z); }
};
struct ZipFileCloser {
    void operator()(zip_file_t* f) const { zip_fclose(f); }
};

struct State {
    std::mutex mutex;
    std::filesystem::path package;
    std::string prefix = "assets/";
    bool path_set = false;
    std::unique_ptr<zip_t, ZipCloser> zip;
};

State& S() {
    static State s;
    return s;
}

// The entry index of a file, or -1. Folders ("name/") never match a file name.
zip_int64_t Locate(zip_t* z, const std::string& prefix, std::string_view relative) {
    if (relative.empty() || relative.back() == '/') return -1;
    std::string name = prefix + std::string(relative);
    return zip_name_locate(z, name.c_str(), 0);
}

}  // namespace

void AppFileReader::SetPackage(std::filesystem::path zip_file, std::string asset_prefix) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (s.zip) return;  // the open package stays for the process
    s.package = std::move(zip_file);
    s.prefix = std::move(asset_prefix);
    s.path_set = true;
}

void AppFileReader::Init() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (s.zip) return;
    if (!s.path_set) s.package = settings::Settings::Instance().GetString("packaged.app_package", "");
    if (s.package.empty()) throw PackageError("AppFileReader: no app package is set");
    int err = 0;
    zip_t* z = zip_open(s.package.c_str(), ZIP_RDONLY, &err);
    if (!z) {
        zip_error_t ze;
        zip_error_init_with_code(&ze, err);
        std::string msg =
            "AppFileReader: cannot open app package '" + s.package.string() + "': " + zip_error_strerror(&ze);
        zip_error_fini(&ze);
        throw PackageError(msg);
    }
    s.zip.reset(z);
}

bool AppFileReader::IsInitialized() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.zip != nullptr;
}

std::optional<std::vector<std::uint8_t>> AppFileReader::ReadAllBytes(std::string_view relative_path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.zip) throw PackageError("AppFileReader: not initialised");
    zip_t* z = s.zip.get();
    zip_int64_t index = Locate(z, s.prefix, relative_path);
    if (index < 0) return std::nullopt;

    auto fail = [&](const char* what, const char* detail) {
        return PackageError(std::string("AppFileReader: ") + what + " '" + std::string(relative_path) +
                            "': " + detail);
    };
    zip_stat_t st;
    zip_stat_init(&st);
    if (zip_stat_index(z, static_cast<zip_uint64_t>(index), 0, &st) != 0)
        throw fail("cannot read entry", zip_strerror(z));
    std::unique_ptr<zip_file_t, ZipFileCloser> f(zip_fopen_index(z, static_cast<zip_uint64_t>(index), 0));
    if (!f) throw fail("cannot open entry", zip_strerror(z));

    std::vector<std::uint8_t> out;
    // The stored size is only a hint: the data decides, and a damaged entry fails its checksum.
    if ((st.valid & ZIP_STAT_SIZE) && st.size < (1ull << 30)) out.reserve(static_cast<std::size_t>(st.size));
    std::uint8_t buf[64 * 1024];
    for (;;) {
        zip_int64_t n = zip_fread(f.get(), buf, sizeof buf);
        if (n < 0) throw fail("cannot read entry", zip_file_strerror(f.get()));
        if (n == 0) break;
        out.insert(out.end(), buf, buf + n);
    }
    return out;
}

bool AppFileReader::Exists(std::string_view relative_path) {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    if (!s.zip) return false;
    return Locate(s.zip.get(), s.prefix, relative_path) >= 0;
}

std::filesystem::path AppFileReader::PackagePath() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    return s.package;
}

void AppFileReader::ResetForTesting() {
    auto& s = S();
    std::lock_guard lock(s.mutex);
    s.zip.reset();
    s.package.clear();
    s.prefix = "assets/";
    s.path_set = false;
}

}  // namespace packaged
