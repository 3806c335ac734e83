// The launcher's UI string table: any table reads, and every key the launcher
// shows is looked up and filled with arguments of each kind.
#include <memory>
#include <string>

#include "engine/text_asset.h"
#include "launcher_harness.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    auto& h = fuzzing::LauncherHarness::Instance();
    ready& component = h.Fresh();
    readyTestAccess r(component);
    component.assetUIString = std::make_shared<const engine::TextAsset>(
        engine::TextAsset{"UIString", std::string(reinterpret_cast<const char*>(data), size)});
    r.dictUIString().clear();
    try {
        r.InitUIString();
        for (const char* key :
             {ready::KEY_APP, ready::KEY_YES, ready::KEY_UPDATERESSIZETIP, ready::KEY_UPDATERESDOWNSYNC,
              ready::KEY_MAINTAIN_TIMEDAY, ready::KEY_BIGVERSIONUPDATE, ready::KEY_UPDATERESCOMPRESSFAIL}) {
            (void)component.GetStringByKey(key);
            (void)component.FormatStringByKey(key, {launcher::FormatArg("1.0.0"), launcher::FormatArg(12.5),
                                                    launcher::FormatArg(int32_t{-3})});
        }
        component.TipStepByKey(ready::KEY_UPDATERESCOMPRESS);
    } catch (const std::exception&) {
        // The engine's boundary logs what a stage raises; not a crash.
    }
    return 0;
}
