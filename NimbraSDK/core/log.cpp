#include "log.h"

#include <cxxabi.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <set>
#include <vector>

namespace Nimbra::Core {
namespace {

// Namespaces of this program and its platform layers. A function name gives no
// sign of whether a scope is a namespace or a class, so the known namespaces are
// listed; every other scope counts as a class.
const std::set<std::string, std::less<>>& KnownNamespaces() {
    static const std::set<std::string, std::less<>> names = {
        "std",
        "Nimbra",
        "Nimbra::Core",
        "Nimbra::Platform",
        "ThirdParty",
        "ThirdParty::Wrapper",
        "ThirdParty::Wrapper::ExtensionsDefs",
        "engine",
        "java",
        "settings",
        "analytics",
        "crashreport",
        "player",
        "net",
        "ui",
        "crypto",
        "codeload",
        "packaged",
        "gif",
        "arabic",
        "logviewer",
        "testing",
        "AT",
        "AT::SerializableDictionary",
        "launcher",
        "launcher::svc",
        "xml",
        "files",
        "codeformat",
        "content_server",
        "samples",
    };
    return names;
}

// A listed namespace, or a "detail" namespace inside one.
bool KnownNamespace(std::string_view path) {
    if (KnownNamespaces().count(path)) return true;
    for (std::string_view inner : {std::string_view("::detail"), std::string_view("::serialization_detail")})
        if (path.size() > inner.size() && path.substr(path.size() - inner.size()) == inner)
            return KnownNamespaces().count(path.substr(0, path.size() - inner.size())) > 0;
    return false;
}

struct Segment {
    std::string_view text;
    bool function = false;  // carries a parameter list
    bool closure = false;   // a compiler-made closure, "<lambda(...)>"
};

// Splits a qualified name at the "::" outside of (), <> and [].
std::vector<Segment> Split(std::string_view name) {
    std::vector<Segment> out;
    int depth = 0;
    size_t start = 0;
    bool function = false;
    auto push = [&](size_t end) {
        Segment s{name.substr(start, end - start), function, false};
        s.closure = !s.text.empty() && s.text.front() == '<';
        if (s.closure) s.function = false;
        out.push_back(s);
    };
    for (size_t i = 0; i < name.size(); ++i) {
        char c = name[i];
        if (c == '(' || c == '<' || c == '[') {
            if (c == '(' && depth == 0) function = true;
            ++depth;
        } else if ((c == ')' || c == '>' || c == ']') && depth > 0) {
            --depth;
        } else if (c == ':' && depth == 0 && i + 1 < name.size() && name[i + 1] == ':') {
            push(i);
            start = i + 2;
            function = false;
            ++i;
        }
    }
    push(name.size());
    return out;
}

bool CompilerMade(std::string_view name) {
    return name.empty() || name.find("__") != std::string_view::npos ||
           name.find('`') != std::string_view::npos || name.find('<') != std::string_view::npos ||
           name.find('>') != std::string_view::npos;
}

bool IdentifierChar(char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_';
}

// Replaces each operator name ("operator()", "operator<<", "operator int",
// "operator new[]") by a plain word, so that its blanks and brackets do not
// look like a return type, a template argument list or a parameter list.
std::string PlainOperatorNames(std::string_view fn) {
    static constexpr std::string_view kOperator = "operator";
    static constexpr std::string_view kSymbols = "+-*/%^&|~!=<>,[]";
    std::string out;
    size_t i = 0;
    while (i < fn.size()) {
        size_t at = fn.find(kOperator, i);
        if (at == std::string_view::npos) break;
        size_t end = at + kOperator.size();
        bool word =
            (at == 0 || !IdentifierChar(fn[at - 1])) && (end == fn.size() || !IdentifierChar(fn[end]));
        if (!word) {
            out.append(fn.substr(i, end - i));
            i = end;
            continue;
        }
        size_t j = end;
        while (j < fn.size() && fn[j] == ' ') ++j;
        if (fn.substr(j, 2) == "()") {
            j += 2;
        } else if (j < fn.size() && kSymbols.find(fn[j]) != std::string_view::npos) {
            while (j < fn.size() && kSymbols.find(fn[j]) != std::string_view::npos) ++j;
        } else {  // a conversion, new or delete: the name runs to its parameter list
            int depth = 0;
            while (j < fn.size() && !(fn[j] == '(' && depth == 0)) {
                if (fn[j] == '<') ++depth;
                if (fn[j] == '>' && depth > 0) --depth;
                ++j;
            }
        }
        out.append(fn.substr(i, at - i));
        out.append("operator_");
        i = j;
    }
    out.append(fn.substr(std::min(i, fn.size())));
    return out;
}

}  // namespace

std::string Log::CallerTag(std::string_view function_name) {
    const std::string plain = PlainOperatorNames(function_name);
    std::string_view fn = plain;
    // Drop the template argument list "[with T = ...]" at the end.
    if (auto w = fn.find(" [with "); w != std::string_view::npos) fn = fn.substr(0, w);
    // The qualified name starts after the last blank (outside brackets) before the first '('.
    int depth = 0;
    size_t name_start = 0;
    for (size_t i = 0; i < fn.size(); ++i) {
        char c = fn[i];
        if (c == '(' && depth == 0) break;
        if (c == '(' || c == '<' || c == '[')
            ++depth;
        else if ((c == ')' || c == '>' || c == ']') && depth > 0)
            --depth;
        else if (c == ' ' && depth == 0)
            name_start = i + 1;
    }
    auto segments = Split(fn.substr(name_start));
    if (segments.empty()) return "";

    // The class of the calling method: a closure is its own class; otherwise the
    // scope in front of the function.
    int t = static_cast<int>(segments.size()) - 1;
    if (!segments[t].closure) --t;
    while (t >= 0) {
        const Segment& s = segments[t];
        if (s.function) {  // a local class or closure sits in this function: climb to its class
            --t;
            continue;
        }
        std::string path;
        for (int i = 0; i <= t; ++i) {
            if (i) path += "::";
            path += segments[i].text;
        }
        if (s.text == "{anonymous}" || KnownNamespace(path)) return "";
        if (!CompilerMade(s.text)) return std::string(s.text);
        --t;
    }
    return "";
}

std::string Log::TypeNameOf(const std::type_info& type) {
    int status = 0;
    char* out = abi::__cxa_demangle(type.name(), nullptr, nullptr, &status);
    std::string result = status == 0 && out ? out : type.name();
    std::free(out);
    return result;
}

}  // namespace Nimbra::Core
