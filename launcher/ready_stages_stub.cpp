// Stand-ins for the stages that follow the start-up (configuration, gates):
// the pass stops where the configuration stage begins. The networking stage
// replaces this file.
#include "launcher/ready.h"

void ready::LoadConf() {}

bool ready::UpdateMaintainWindowsTime() {
    return true;
}

void ready::OnBtnClickMaintainYES() {}

void ready::OnBtnClickLoginBoxYES() {}
