#include "content_builder.h"

#include <archive.h>
#include <archive_entry.h>
#include <locale.h>
#include <openssl/evp.h>

#include <algorithm>
#include <fstream>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

#include "codeload/code_format.h"

namespace samples {

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

constexpr const char* kMarker = ".dunmoss_pack";
constexpr const char* kBasePlaceholder = "{{CONTENT_BASE}}";
constexpr std::time_t kEntryTime = 1704067200;  // 2024-01-01: the same input gives the same bytes

[[noreturn]] void Fail(const std::string& why) {
    throw std::runtime_error("dunmoss_pack: " + why);
}

Bytes ToBytes(const std::string& s) {
    return Bytes(s.begin(), s.end());
}

std::string ReadText(const fs::path& p) {
    Bytes b = ReadBytes(p);
    return std::string(b.begin(), b.end());
}

// A file or folder name we write must stay one plain name.
void CheckPlainName(const std::string& name, const char* what) {
    if (name.empty() || name == "." || name == ".." || name.find_first_of("/\\") != std::string::npos ||
        std::any_of(name.begin(), name.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; }))
        Fail(std::string(what) + " '" + name + "' is not a plain file name");
}

// Every file under dir, by path relative to it with '/' separators, sorted.
std::map<std::string, Bytes> FilesUnder(const fs::path& dir) {
    std::map<std::string, Bytes> out;
    if (!fs::exists(dir)) return out;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        if (!e.is_regular_file()) continue;
        out[fs::relative(e.path(), dir).generic_string()] = ReadBytes(e.path());
    }
    return out;
}

std::string Replace(std::string text, const std::string& from, const std::string& to) {
    if (to.empty()) return text;
    for (std::size_t pos = text.find(from); pos != std::string::npos; pos = text.find(from, pos + to.size()))
        text.replace(pos, from.size(), to);
    return text;
}

std::string PackageName(const std::string& pattern, int from, int to) {
    std::string name = pattern;
    name = Replace(name, "{from}", std::to_string(from));
    name = Replace(name, "{to}", std::to_string(to));
    CheckPlainName(name, "package name");
    return name;
}

std::string XmlAttr(const std::string& s) {
    std::string out;
    for (char c : s) {
        switch (c) {
            case '&':
                out += "&amp;";
                break;
            case '<':
                out += "&lt;";
                break;
            case '>':
                out += "&gt;";
                break;
            case '"':
                out += "&quot;";
                break;
            default:
                out += c;
        }
    }
    return out;
}

// An output folder is ours when it is new, empty or carries our marker; anything
// else is left alone rather than cleared.
void PrepareOut(const fs::path& out) {
    if (fs::exists(out)) {
        if (!fs::is_directory(out)) Fail("output " + out.string() + " is not a folder");
        if (!fs::is_empty(out) && !fs::exists(out / kMarker))
            Fail("output " + out.string() +
                 " holds files this tool did not make; give an empty or new folder");
        fs::remove_all(out / "server");
        fs::remove_all(out / "app");
        fs::remove(out / "content.json");
    }
    fs::create_directories(out);
    WriteBytes(out / kMarker, ToBytes("made by dunmoss_pack\n"));
}

}  // namespace

Bytes ReadBytes(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    if (!in) Fail("cannot read " + file.string());
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const fs::path& file, const Bytes& data) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
    out.close();
    if (!out) Fail("cannot write " + file.string());
}

std::string Sha256Hex(const Bytes& data) {
    unsigned char md[EVP_MAX_MD_SIZE];
    unsigned int len = 0;
    if (EVP_Digest(data.data(), data.size(), md, &len, EVP_sha256(), nullptr) != 1) Fail("sha256 failed");
    static const char* hex = "0123456789abcdef";
    std::string out;
    for (unsigned int i = 0; i < len; ++i) {
        out += hex[md[i] >> 4];
        out += hex[md[i] & 15];
    }
    return out;
}

void WriteZip(const fs::path& file, const std::vector<ZipEntry>& entries, bool store) {
    if (file.has_parent_path()) fs::create_directories(file.parent_path());
    // Names go in as UTF-8 with the zip's UTF-8 flag; libarchive sets it only
    // under a UTF-8 locale, so this thread takes one whatever the process runs in.
    struct ThreadLocale {
        locale_t utf8 = ::newlocale(LC_ALL_MASK, "C.UTF-8", locale_t(nullptr));
        locale_t old = utf8 ? ::uselocale(utf8) : LC_GLOBAL_LOCALE;
        ~ThreadLocale() {
            if (utf8) {
                ::uselocale(old);
                ::freelocale(utf8);
            }
        }
    } locale;
    struct Free {
        void operator()(archive* a) const { archive_write_free(a); }
    };
    std::unique_ptr<archive, Free> a(archive_write_new());
    auto check = [&](int r, const std::string& what) {
        if (r < ARCHIVE_WARN) {
            const char* e = archive_error_string(a.get());
            Fail(what + " " + file.string() + ": " + (e ? e : "failed"));
        }
    };
    check(archive_write_set_format_zip(a.get()), "zip format for");
    check(archive_write_set_options(a.get(), store ? "zip:compression=store" : "zip:compression=deflate"),
          "zip options for");
    check(archive_write_open_filename(a.get(), file.c_str()), "cannot create");
    for (const auto& e : entries) {
        std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(),
                                                                       archive_entry_free);
        archive_entry_set_pathname_utf8(entry.get(), e.name.c_str());
        archive_entry_set_filetype(entry.get(), AE_IFREG);
        archive_entry_set_perm(entry.get(), 0644);
        archive_entry_set_size(entry.get(), static_cast<la_int64_t>(e.data.size()));
        archive_entry_set_mtime(entry.get(), kEntryTime, 0);
        check(archive_write_header(a.get(), entry.get()), "cannot add " + e.name + " to");
        if (!e.data.empty() && archive_write_data(a.get(), e.data.data(), e.data.size()) !=
                                   static_cast<la_ssize_t>(e.data.size()))
            check(ARCHIVE_FATAL, "cannot write " + e.name + " to");
    }
    check(archive_write_close(a.get()), "cannot finish");
}

BuildResult BuildContent(const BuildOptions& o) {
    const fs::path manifest_file = o.source / "pack.json";
    json manifest = json::parse(ReadText(manifest_file), nullptr, false);
    if (manifest.is_discarded() || !manifest.is_object())
        Fail(manifest_file.string() + " is not a JSON object");

    BuildResult r;
    r.app_version = o.app_version ? *o.app_version : manifest.value("app_version", std::string("1.0.0"));
    r.platform_folder = manifest.value("platform_folder", std::string("android"));
    r.builtin_res_version = manifest.value("builtin_res_version", 1000);
    r.res_versions = manifest.value("res_versions", std::vector<int>{});
    const std::string package_pattern = manifest.value("package_name", std::string("res_{from}_{to}.zip"));
    const int code_update_version = manifest.value("code_update_version", 0);
    CheckPlainName(r.app_version, "app version");
    CheckPlainName(r.platform_folder, "platform folder");
    std::sort(r.res_versions.begin(), r.res_versions.end());
    if (std::adjacent_find(r.res_versions.begin(), r.res_versions.end()) != r.res_versions.end())
        Fail("res_versions lists a version twice");
    if (!r.res_versions.empty() && r.res_versions.front() <= r.builtin_res_version)
        Fail("every resource version must be newer than the built-in one");
    r.max_res_version = manifest.value(
        "max_res_version", r.res_versions.empty() ? r.builtin_res_version : r.res_versions.back());

    // The game code as shipped: the scrambled module and the metadata pack.
    const auto params = codeformat::ScrambleParams::FromSettings();
    auto scrambled = [&](const fs::path& so) {
        Bytes b = ReadBytes(so);
        if (b.size() < 4 || b[0] != 0x7f || b[1] != 'E' || b[2] != 'L' || b[3] != 'F')
            Fail(so.string() + " is not a shared object");
        codeformat::Scramble(b, params);
        return b;
    };
    std::vector<Bytes> images;
    for (const auto& [name, data] : FilesUnder(o.source / "metadata")) images.push_back(data);
    const Bytes tp1 = codeformat::PackMetadataImages(images);
    const Bytes eg1 = scrambled(o.module);
    const std::string clr = r.platform_folder + "/clr/";

    PrepareOut(o.out);
    const fs::path server = o.out / "server";
    const fs::path res_base = fs::path("Res") / r.platform_folder / r.app_version;

    // Client configurations and the app-store document.
    for (const auto& [name, data] : FilesUnder(o.source / "clientCfg")) {
        fs::path p(name);
        if (p.extension() != ".json" || p.has_parent_path()) continue;
        std::string cfg_name = p.stem().string();
        CheckPlainName(cfg_name, "configuration");
        std::string text = Replace(std::string(data.begin(), data.end()), kBasePlaceholder, o.base_url);
        if (json::parse(text, nullptr, false).is_discarded()) Fail("clientCfg/" + name + " is not JSON");
        WriteBytes(server / "clientCfg" / cfg_name, ToBytes(text));
    }
    if (fs::exists(o.source / "appstore.json")) {
        std::string text = Replace(ReadText(o.source / "appstore.json"), kBasePlaceholder, o.base_url);
        if (json::parse(text, nullptr, false).is_discarded()) Fail("appstore.json is not JSON");
        WriteBytes(server / "appstore.json", ToBytes(text));
    }

    // The app package and its built-in version text.
    std::vector<ZipEntry> apk = {
        {"AndroidManifest.xml",
         ToBytes("<manifest package=\"com.velbrook.dunmoss\" versionName=\"" + r.app_version + "\"/>\n")}};
    std::map<std::string, Bytes> assets = FilesUnder(o.source / "builtin");
    assets[clr + "eg1.bin"] = eg1;
    assets[clr + "tp1.bin"] = tp1;
    for (const auto& [name, data] : assets) {
        apk.push_back({"assets/" + name, data});
        WriteBytes(server / "StreamingAssets" / name, data);
    }
    WriteZip(o.out / "app" / "base.apk", apk, /*store=*/false);
    WriteBytes(o.out / "app" / "ResVersion.txt",
               ToBytes("ResVersion=" + std::to_string(r.builtin_res_version) + "\n"));

    // What each resource version changes; a later version's file replaces an earlier one's.
    std::map<int, std::map<std::string, Bytes>> changes;
    for (int v : r.res_versions) {
        changes[v] = FilesUnder(o.source / "res" / std::to_string(v));
        if (changes[v].count("Update.ver")) Fail("res/" + std::to_string(v) + " must not hold Update.ver");
    }
    if (code_update_version != 0 && !o.module_update.empty()) {
        if (!changes.count(code_update_version)) Fail("code_update_version is not one of res_versions");
        changes[code_update_version][clr + "eg1.bin"] = scrambled(o.module_update);
        changes[code_update_version][clr + "tp1.bin"] = tp1;
    }

    // Per newest version N: one package from every older version, and their list.
    std::vector<int> starts = {r.builtin_res_version};
    for (int n : r.res_versions) {
        const fs::path folder = res_base / std::to_string(n);
        std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<ResVersion version=\"" +
                          std::to_string(n) + "\" app=\"" + XmlAttr(r.app_version) + "\">\n  <AppName>\n";
        for (int from : starts) {
            std::map<std::string, Bytes> files;
            for (const auto& [v, set] : changes)
                if (v > from && v <= n)
                    for (const auto& [name, data] : set) files[name] = data;
            std::vector<ZipEntry> entries;
            for (auto& [name, data] : files) entries.push_back({name, std::move(data)});
            entries.push_back({"Update.ver", ToBytes(r.app_version + "," + std::to_string(n))});

            PackageInfo info;
            info.from = from;
            info.to = n;
            info.name = PackageName(package_pattern, from, n);
            info.path = folder / info.name;
            WriteZip(server / info.path, entries, o.store);
            Bytes written = ReadBytes(server / info.path);
            info.size = written.size();
            info.sha256 = Sha256Hex(written);
            xml += "    <Package id=\"" + std::to_string(from) + "\" name=\"" + XmlAttr(info.name) +
                   "\" size=\"" + std::to_string(info.size) + "\" sha256=\"" + info.sha256 + "\"/>\n";
            r.packages.push_back(info);
        }
        xml += "  </AppName>\n</ResVersion>\n";
        WriteBytes(server / folder / ("ResVersion" + std::to_string(n) + ".xml"), ToBytes(xml));
        starts.push_back(n);
    }
    WriteBytes(server / res_base / "MaxResVersion.txt",
               ToBytes(r.app_version + "," + std::to_string(r.max_res_version)));

    // The index.
    json index = {
        {"app_version", r.app_version},
        {"platform_folder", r.platform_folder},
        {"builtin_res_version", r.builtin_res_version},
        {"max_res_version", r.max_res_version},
        {"res_versions", r.res_versions},
        {"server_root", "server"},
        {"res_base", res_base.generic_string()},
        {"app_package", "app/base.apk"},
        {"asset_prefix", "assets/"},
        {"builtin_version_text", "app/ResVersion.txt"},
        {"streaming_assets", "server/StreamingAssets"},
        {"eg1_sha256", Sha256Hex(eg1)},
        {"code_update_version",
         code_update_version != 0 && !o.module_update.empty() ? code_update_version : 0},
    };
    json pkgs = json::array();
    for (const auto& p : r.packages)
        pkgs.push_back({{"from", p.from},
                        {"to", p.to},
                        {"name", p.name},
                        {"path", p.path.generic_string()},
                        {"size", p.size},
                        {"sha256", p.sha256}});
    index["packages"] = pkgs;
    WriteBytes(o.out / "content.json", ToBytes(index.dump(2) + "\n"));
    return r;
}

}  // namespace samples
