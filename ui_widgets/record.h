#pragma once
// GIF capture: records one animation of an animator as an animated GIF with
// the GIF recorder on the same object. RecordStart waits until the animator
// has settled in a state, records for that state's length and has the
// recorder save the file; the status is shown as immediate-mode GUI labels.
// A save that fails keeps the last good file shown and says it failed.
//
// Threads: the recorder calls the progress and saved handlers on its encoding
// thread. They only store the progress, the last file and the saving flag,
// which the main thread reads; those fields sit behind one small lock (a text
// cannot be written in one indivisible step). The handlers hold that state
// by shared ownership, so a save that ends after this component is gone
// writes into nothing that was freed.
#include <memory>
#include <mutex>
#include <string>

#include "engine/animator.h"
#include "engine/game_object.h"
#include "gif/recorder.h"
#include "ui/base.h"

class Record : public engine::Component {
  public:
    // Starts a capture of _anim, unless a file is being saved. A capture still
    // waiting or recording does not stop a second one: both use the recorder.
    void RecordStart(engine::Animator* _anim);

  protected:
    // The recorder comes with the component.
    void Awake() override;
    void Start() override;
    void OnEnable() override;
    void OnDisable() override;
    void OnDestroy() override;

  private:
    struct Status {
        std::mutex mutex;
        float m_Progress = 0;
        std::string m_LastFile;
        bool m_IsSaving = false;
        // The latest save could not be written (the recorder reported no path).
        bool m_LastSaveFailed = false;
    };
    engine::Routine Capture(ui::Ref<engine::Animator> anim);
    void OnGUI();
    static void OnProcessingDone(Status& s);
    static void OnFileSaveProgress(Status& s, int id, float percent);
    static void OnFileSaved(Status& s, int id, const std::string& filepath);
    bool IsSaving();

    ui::Ref<gif::Recorder> m_Recorder;
    std::shared_ptr<Status> status_ = std::make_shared<Status>();
    int gui_drawer_ = 0;
};

// An empty component kept for the scenes that carry it.
class CameraManager : public engine::Component {
  protected:
    void Start() override {}
    void Update() override {}
    std::shared_ptr<Component> Clone() const override { return std::make_shared<CameraManager>(*this); }
};
