#pragma once
// The program's changes to the in-game log viewer (platform/logviewer), filled
// into the viewer's extension points by Install():
//  - its settings are read and written through PreferenceFacade (and saved with
//    PreferenceFacade::Save when the application quits);
//  - at the start of its step, every frame: every 5 seconds of unscaled time a
//    locked cursor is unlocked with a warning line (timerCheck, a CBaseTimer
//    made on the viewer's first frame).
// The third change, the command strip whose text goes to the handler that the
// game code sets (logviewer::LogViewer::ActionReporterCommond), is drawn by the
// viewer itself. The program never opens the viewer.
#include <memory>

#include "client_services/base_timer.h"
#include "logviewer/log_viewer.h"

namespace ThirdParty {

class LogViewerPreferences : public logviewer::PreferenceStore {
  public:
    bool HasKey(const std::string& key) override;
    int32_t GetInt(const std::string& key, int32_t defaultValue) override;
    void SetInt(const std::string& key, int32_t value) override;
    float GetFloat(const std::string& key, float defaultValue) override;
    void SetFloat(const std::string& key, float value) override;
    std::string GetString(const std::string& key, const std::string& defaultValue) override;
    void SetString(const std::string& key, const std::string& value) override;
    void Save() override;
};

class LogViewerCursorCheck : public logviewer::StepHook {
  public:
    static constexpr float kCheckSeconds = 5;
    void OnViewerStep() override;

  private:
    std::unique_ptr<CBaseTimer> timerCheck;
};

class LogViewerSupport {
  public:
    // Installs both changes for every viewer made afterwards.
    static void Install();
};

}  // namespace ThirdParty
