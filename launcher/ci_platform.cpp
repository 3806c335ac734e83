// CI's calls that go through the plugin wrapper.
#include "client_services/wrapper/third_party_wrapper.h"
#include "launcher/ci.h"

bool CI::IsChannelHasExitDialog() {
    return ThirdParty::Wrapper::ThirdPartyWrapper::Instance().IsChannelHasExitDialog();
}

void CI::ApplicationQuit() {
    ThirdParty::Wrapper::ThirdPartyWrapper::Instance().ApplicationQuit();
}
