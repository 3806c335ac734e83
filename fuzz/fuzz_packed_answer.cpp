// The plugin's packed answers and the typed getters: any text decodes to some
// list (possibly empty) and every getter answers, whatever the index.
#include <cstddef>
#include <cstdint>
#include <string>

#include "client_services/wrapper/utils.h"
#include "engine/log.h"

using ThirdParty::Wrapper::ExtensionsDefs::Text;
using ThirdParty::Wrapper::ExtensionsDefs::TextArray;
using ThirdParty::Wrapper::ExtensionsDefs::Utils;

// Nothing is caught here: a decoder or getter that throws on some text ends the run as a finding.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = (engine::Debug::SetStderrEnabled(false), true);
    (void)quiet;
    // Built with an explicit length, so zero bytes inside the input stay part of the text.
    const Text text(std::string(reinterpret_cast<const char*>(data), size));

    (void)Utils::GetBool(text);
    (void)Utils::GetUInt(text);
    (void)Utils::GetInt(text);
    (void)Utils::GetLong(text);
    (void)Utils::GetFloat(text);

    auto list = Utils::UnPackageParam(text);
    const TextArray array(list);
    const int32_t n = static_cast<int32_t>(list.size());
    // Runs one step past both ends: a list of 3 is asked for -1 to 3, an empty one for -1 and 0.
    for (int32_t i = -1; i <= n; ++i) {
        (void)Utils::GetBool(list, i);
        (void)Utils::GetString(list, i);
        (void)Utils::GetInt(list, i);
        (void)Utils::GetLong(list, i);
        (void)Utils::GetFloat(list, i);
        (void)Utils::GetString(array, i);
        (void)Utils::GetInt(array, i);
        (void)Utils::GetFloat(array, i);
    }
    return 0;
}
