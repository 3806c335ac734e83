#include "log_viewer_support.h"

#include "engine/cursor.h"
#include "engine/log.h"
#include "preference_facade.h"

namespace ThirdParty {

bool LogViewerPreferences::HasKey(const std::string& key) {
    return PreferenceFacade::HasKey(key);
}
int32_t LogViewerPreferences::GetInt(const std::string& key, int32_t defaultValue) {
    return PreferenceFacade::GetInt(key, defaultValue);
}
void LogViewerPreferences::SetInt(const std::string& key, int32_t value) {
    PreferenceFacade::SetInt(key, value);
}
float LogViewerPreferences::GetFloat(const std::string& key, float defaultValue) {
    return PreferenceFacade::GetFloat(key, defaultValue);
}
void LogViewerPreferences::SetFloat(const std::string& key, float value) {
    PreferenceFacade::SetFloat(key, value);
}
std::string LogViewerPreferences::GetString(const std::string& key, const std::string& defaultValue) {
    return PreferenceFacade::GetString(key, defaultValue);
}
void LogViewerPreferences::SetString(const std::string& key, const std::string& value) {
    PreferenceFacade::SetString(key, value);
}
void LogViewerPreferences::Save() {
    PreferenceFacade::Save();
}

void LogViewerCursorCheck::OnViewerStep() {
    if (!timerCheck) {
        timerCheck = std::make_unique<CBaseTimer>();
        timerCheck->Startup(kCheckSeconds);
    }
    if (timerCheck->ToNextTime() && engine::Cursor::lockState() == engine::CursorLockMode::Locked) {
        engine::Debug::LogWarning("LogViewer: the cursor lock was reset to false");
        engine::Cursor::SetLockState(engine::CursorLockMode::None);
    }
}

void LogViewerSupport::Install() {
    logviewer::LogViewer::SetPreferenceStore(std::make_shared<LogViewerPreferences>());
    logviewer::LogViewer::SetStepHookFactory([] { return std::make_unique<LogViewerCursorCheck>(); });
}

}  // namespace ThirdParty
