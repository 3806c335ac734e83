#include "ui_widgets/record.h"

#include <cstdio>
#include <stdexcept>

#include "engine/engine.h"
#include "engine/gui.h"
#include "engine/gui_layout.h"

void Record::Awake() {
    if (!gameObject().GetComponent<gif::Recorder>()) gameObject().AddComponent<gif::Recorder>();
}

void Record::Start() {
    m_Recorder = gameObject().GetComponent<gif::Recorder>();
    if (!m_Recorder) return;
    auto status = status_;
    m_Recorder->OnPreProcessingDone = [status] { OnProcessingDone(*status); };
    m_Recorder->OnFileSaveProgress = [status](int id, float f) { OnFileSaveProgress(*status, id, f); };
    m_Recorder->OnFileSaved = [status](int id, const std::string& p) { OnFileSaved(*status, id, p); };
}

void Record::OnEnable() {
    gui_drawer_ = engine::GuiSystem::AddDrawer([this] { OnGUI(); });
}

void Record::OnDisable() {
    engine::GuiSystem::RemoveDrawer(gui_drawer_);
    gui_drawer_ = 0;
}

void Record::OnDestroy() {
    if (gui_drawer_) engine::GuiSystem::RemoveDrawer(gui_drawer_);
    gui_drawer_ = 0;
}

void Record::OnProcessingDone(Status& s) {
    std::lock_guard lock(s.mutex);
    s.m_IsSaving = true;
}

void Record::OnFileSaveProgress(Status& s, int /*id*/, float percent) {
    std::lock_guard lock(s.mutex);
    s.m_Progress = percent * 100;
}

void Record::OnFileSaved(Status& s, int /*id*/, const std::string& filepath) {
    std::lock_guard lock(s.mutex);
    // The recorder reports a write that failed with no path: the last good file stays.
    s.m_LastSaveFailed = filepath.empty();
    if (!filepath.empty()) s.m_LastFile = filepath;
    s.m_IsSaving = false;
}

bool Record::IsSaving() {
    std::lock_guard lock(status_->mutex);
    return status_->m_IsSaving;
}

void Record::RecordStart(engine::Animator* _anim) {
    if (IsSaving()) return;
    StartCoroutine(Capture(ui::Ref<engine::Animator>(_anim)));
}

engine::Routine Record::Capture(ui::Ref<engine::Animator> anim) {
    co_await engine::NextFrame{};
    while (anim && anim->IsInTransition(0)) co_await engine::NextFrame{};
    if (!anim) throw std::runtime_error("Record: the animator to capture is gone");
    if (!m_Recorder) throw std::runtime_error("Record: no GIF recorder on " + gameObject().name());
    const float length = anim->GetCurrentAnimatorStateInfo(0).length;
    m_Recorder->Setup(false, 400, 400, 24, length, 0, 1);
    m_Recorder->Record();
    co_await engine::WaitForSeconds{length};
    co_await engine::NextFrame{};
    if (!m_Recorder) throw std::runtime_error("Record: the GIF recorder is gone");
    m_Recorder->Save(m_Recorder->GenerateFileName());
    std::lock_guard lock(status_->mutex);
    status_->m_Progress = 0;
}

void Record::OnGUI() {
    float progress;
    std::string last;
    bool saving, failed;
    {
        std::lock_guard lock(status_->mutex);
        progress = status_->m_Progress;
        last = status_->m_LastFile;
        saving = status_->m_IsSaving;
        failed = status_->m_LastSaveFailed;
    }
    using engine::GUILayout;
    GUILayout::BeginHorizontal();
    GUILayout::Space(10);
    GUILayout::BeginVertical();
    GUILayout::Space(10);
    GUILayout::Label("Press [SPACE] to export the buffered frames to a gif file.");
    const char* state = m_Recorder ? gif::RecorderStateName(m_Recorder->State()) : "";
    GUILayout::Label(std::string("Recorder State : ") + state);
    if (saving) {
        char number[32];
        std::snprintf(number, sizeof number, "%.2f", static_cast<double>(progress));
        GUILayout::Label(std::string("Progress Report : ") + number + "%");
    }
    if (!last.empty()) GUILayout::Label("Last File Saved : " + last);
    if (failed) GUILayout::Label("Last Save Failed : the GIF file could not be written");
    GUILayout::EndVertical();
    GUILayout::EndHorizontal();
}
