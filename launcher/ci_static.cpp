// CI's static side: log facade, plugin and native calls, tolerant parsers.
#include <cxxabi.h>
#include <dlfcn.h>

#include <cstdlib>
#include <memory>
#include <stdexcept>
#include <typeinfo>

#include "crypto/crypto.h"
#include "launcher/ci.h"
#include "launcher/text_util.h"
#include "settings/settings.h"

namespace {

using UnCompressFn = int32_t (*)(const char*, const char*);
using ClearFn = int32_t (*)(const char*);

// Opened on the first call that succeeds; lives as long as the process.
void* g_fc = nullptr;

// Turns a mangled name into a readable one, such as "St13runtime_error" into "std::runtime_error";
// a name that can't be converted is returned as it is. The converted text is allocated with
// malloc, hence std::free as the deleter.
std::string TypeName(const std::type_info& t) {
    int status = 0;
    std::unique_ptr<char, void (*)(void*)> name(abi::__cxa_demangle(t.name(), nullptr, nullptr, &status),
                                                std::free);
    return status == 0 && name ? std::string(name.get()) : std::string(t.name());
}

// A failed open leaves g_fc null, so the next call tries again. Once a handle is held, the library
// setting is no longer read.
void* OpenFc() {
    if (g_fc) return g_fc;
    std::string lib = settings::Settings::Instance().GetString("launcher.fc_library", "libfc.so");
    // RTLD_NOW makes a library with unresolved symbols fail here, with a message, rather than in
    // the middle of an unpack.
    g_fc = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!g_fc) {
        // Read once into a variable, because dlerror clears its message when called.
        const char* err = dlerror();
        throw std::runtime_error("Unable to load native library 'fc' (" + lib +
                                 "): " + (err ? err : "unknown"));
    }
    return g_fc;
}

// Only the library handle is cached; the entry point is looked up on each call.
UnCompressFn ResolveUnCompress() {
    void* sym = dlsym(OpenFc(), "TOOLUnCompress");
    if (!sym)
        throw std::runtime_error(
            "Unable to find an entry point named 'TOOLUnCompress' in native library 'fc'");
    return reinterpret_cast<UnCompressFn>(sym);
}

}  // namespace

// ---- log facade ----

void CI::DoLog(int32_t nLogLevel, std::string_view message) {
    switch (nLogLevel) {
        case INFO:
            engine::Debug::Log(message);
            break;
        case WARNING:
            engine::Debug::LogWarning(message);
            break;
        case ERROR:
        case EXCEPTION:
            engine::Debug::LogError(message);
            break;
        default:
            break;
    }
}

void CI::DoLogFormat(int32_t nLogLevel, std::string_view format, std::span<const launcher::FormatArg> args) {
    // Rejects unknown levels before formatting; DoLog would drop the line anyway.
    if (nLogLevel < INFO || nLogLevel > EXCEPTION) return;
    // A format that does not fit its arguments is written as it stands.
    auto text = launcher::TryFormat(format, args);
    DoLog(nLogLevel, text ? std::string_view(*text) : format);
}

void CI::Log(std::string_view message) {
    DoLog(INFO, message);
}
void CI::LogWarning(std::string_view message) {
    DoLog(WARNING, message);
}
void CI::LogError(std::string_view message) {
    DoLog(ERROR, message);
}
void CI::LogException(std::string_view message) {
    DoLog(EXCEPTION, message);
}
void CI::LogException(const std::exception& e) {
    // The reference is polymorphic, so typeid gives the thrown type and not std::exception:
    // std::runtime_error("x") logs "std::runtime_error: x".
    DoLog(EXCEPTION, TypeName(typeid(e)) + ": " + e.what());
}
void CI::LogException(std::exception_ptr e) {
    if (!e) return;
    // An exception_ptr can't be inspected directly; throwing it again is the way to reach its type
    // and message.
    try {
        std::rethrow_exception(e);
    } catch (const std::exception& ex) {
        LogException(ex);
    } catch (...) {
        DoLog(EXCEPTION, "unknown exception");
    }
}

// ---- plugin, native and platform calls ----

java::AndroidJavaObject CI::PluginObject() {
    // Throws when the class can't be reached. CallJava and CallJavaWithReturn call this inside
    // their try, so the lookup is covered by the same guard as the method call.
    java::AndroidJavaClass cls(PLUGIN_CLASS);
    return cls.CallStatic<java::AndroidJavaObject>("getInstance");
}

void CI::JumpToAppStore(const std::string& url, const std::string& marketPkg) {
    CallJava("JumpToAppStore", url, marketPkg);
}

int32_t CI::TOOLUnCompress(const std::optional<std::string>& strSrcFile,
                           const std::optional<std::string>& strDestDire) {
    UnCompressFn fn = ResolveUnCompress();
    // Zero-terminated copies, freed on return; none passes a null pointer.
    std::optional<std::string> src = strSrcFile, dest = strDestDire;
    return fn(src ? src->c_str() : nullptr, dest ? dest->c_str() : nullptr);
}

bool CI::TOOLClearLeftovers(const std::string& strDestDire) {
    // Optional: an unpacker without it leaves nothing behind to clear.
    auto fn = reinterpret_cast<ClearFn>(dlsym(OpenFc(), "TOOLClearLeftovers"));
    // A missing entry point counts as success, but OpenFc has already thrown if the library itself
    // is missing.
    return !fn || fn(strDestDire.c_str()) >= 0;
}

bool CI::IsWIFI() {
    return engine::Engine::Current().Device().reachability ==
           engine::NetworkReachability::ReachableViaLocalAreaNetwork;
}

// ---- tolerant parsers ----

bool CI::GetBool(const std::optional<std::string>& vaule) {
    // Only these forms are false: "false", "00" and " " all give true.
    return vaule && !vaule->empty() && *vaule != "0";
}

int32_t CI::GetInt(const std::optional<std::string>& vaule) {
    if (!vaule) return 0;
    // Text that ParseInt32 refuses gives 0, so a caller can't tell it from a real "0".
    return launcher::ParseInt32(*vaule).value_or(0);
}

// "2024/3/5 14:07:09" fills all six parts, while "2024/3/5" alone means midnight. A time with
// fewer than three parts, such as "14:07", is ignored as a whole and also gives midnight. Further
// pieces after the second are not read.
launcher::DateTime CI::GetDateTime(const std::optional<std::string>& vaule) {
    if (!vaule || vaule->empty()) return launcher::DateTime::Now();
    auto pieces = launcher::Split(*vaule, ' ');
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    auto date = launcher::Split(pieces[0], '/');
    // With fewer than three parts the date stays 0/0/0, which is no valid date and ends in the
    // catch below.
    if (date.size() >= 3) {
        y = GetInt(date[0]);
        mo = GetInt(date[1]);
        d = GetInt(date[2]);
    }
    if (pieces.size() >= 2) {
        auto time = launcher::Split(pieces[1], ':');
        if (time.size() >= 3) {
            h = GetInt(time[0]);
            mi = GetInt(time[1]);
            s = GetInt(time[2]);
        }
    }
    try {
        return launcher::DateTime::FromParts(y, mo, d, h, mi, s, 0, launcher::DateTimeKind::Unspecified);
    } catch (const std::exception& e) {
        // Logs the message alone; passing e itself would add the exception's type.
        LogException(std::string_view(e.what()));
        return launcher::DateTime::Now();
    }
}

std::optional<std::string> CI::GetString(const std::vector<std::optional<std::string>>* arrVaule,
                                         int32_t index) {
    // The sign is tested before the cast to size_t. An index outside the array gives "", which
    // differs from an element that is none.
    if (!arrVaule || index < 0 || static_cast<size_t>(index) >= arrVaule->size()) return std::string();
    return (*arrVaule)[static_cast<size_t>(index)];
}

std::optional<std::string> CI::GetString(const std::vector<std::string>* arrVaule, int32_t index) {
    if (!arrVaule || index < 0 || static_cast<size_t>(index) >= arrVaule->size()) return std::string();
    return (*arrVaule)[static_cast<size_t>(index)];
}

bool CI::GetBool(const std::vector<std::optional<std::string>>* arrVaule, int32_t index) {
    // An index outside the array arrives as "" and an empty slot as none; both read as false.
    return GetBool(GetString(arrVaule, index));
}

bool CI::GetBool(const std::vector<std::string>* arrVaule, int32_t index) {
    return GetBool(GetString(arrVaule, index));
}

int32_t CI::GetTimeStamp(const launcher::DateTime& date) {
    launcher::DateTime utc = date.ToUniversalTime();
    // Division truncates toward zero, so half a second before the epoch also gives 0.
    int64_t seconds =
        (utc.ticks() - launcher::DateTime::kUnixEpochTicks) / launcher::DateTime::kTicksPerSecond;
    // Keeps the low 32 bits: 2147483648, reached on 2038-01-19 at 03:14:08 UTC, comes out as
    // -2147483648.
    return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(seconds)));
}

std::optional<std::string> CI::GetUTF8StringWithoutBom(const std::optional<Bytes>& buffer) {
    if (!buffer) return std::nullopt;
    return GetUTF8StringWithoutBom(std::span<const uint8_t>(*buffer));
}

std::optional<std::string> CI::GetUTF8StringWithoutBom(std::span<const uint8_t> buffer) {
    std::string_view all(reinterpret_cast<const char*>(buffer.data()), buffer.size());
    // The size is tested first, so shorter buffers are never read past their end; a buffer holding
    // just the mark gives empty text.
    if (buffer.size() >= 3 && buffer[0] == 0xEF && buffer[1] == 0xBB && buffer[2] == 0xBF)
        all.remove_prefix(3);
    return launcher::SanitizeUtf8(all);
}

bool CI::TryParse(const std::optional<Bytes>& bytes, std::optional<xml::XmlElement>& root) {
    // Cleared first, so after a false or an XmlError the caller holds none and not the tree of an
    // earlier call.
    root.reset();
    if (!bytes) return false;
    std::string text = *GetUTF8StringWithoutBom(bytes);
    // Parsed into a local and moved to root only on success, so a half-read tree never reaches the
    // caller.
    xml::XmlElement element;
    element.LoadXml(text);
    root = std::move(element);
    return true;
}

std::string CI::GetString(const xml::XmlElement* node, std::string_view name) {
    if (!node) return "";
    auto v = node->Attribute(name);
    if (!v || v->empty()) return "";
    // XML turns a raw line break inside an attribute into a space, so texts carry the two
    // characters instead and become line feeds here.
    return launcher::ReplaceAll(*v, "\\n", "\n");
}

int32_t CI::GetInt(const xml::XmlElement* node, std::string_view name) {
    if (!node) return 0;
    return node->AttributeInt(name, 0);
}

// Eight of the sixteen digest bytes are used, giving 16 hex digits and 7 dashes, 23 characters for
// input of any length.
std::string CI::GetMd5Str(std::span<const uint8_t> bytes) {
    crypto::Md5Digest md5 = crypto::Md5(bytes);
    static const char kHex[] = "0123456789abcdef";
    std::string out;
    for (int i = 4; i <= 11; ++i) {
        if (i > 4) out += '-';
        // High half first, so the byte 0x3A is written "3a".
        out += kHex[md5[i] >> 4];
        out += kHex[md5[i] & 0x0F];
    }
    return out;
}
