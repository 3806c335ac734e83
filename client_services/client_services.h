#pragma once
// Client services: what the launcher and the game code use beside the SDK bridge.
//
//  - ThirdParty::Wrapper::ThirdPartyWrapper: the persistent component that starts
//    the game team's Android plugin, decodes its answers (start result, screen
//    notch), reads the API level, calls plugin methods by name, forwards
//    channel, variant, update, quit and download-URL questions to the SDK bridge,
//    installs the stateless server-certificate check and calibrates the
//    analytics clock.
//  - ThirdParty::Wrapper::AnalyticsWrapper: the tracking start (event 1 when the
//    plugin reports its SDK started) and the launcher's "client_start" events 2
//    to 12; guarded forwards to the analytics SDK.
//  - ThirdParty::Wrapper::ExtensionsDefs: packed-answer decoder and typed getters
//    that never raise (Utils), the log shim (LogUtils), result codes (ConstDefs).
//  - ThirdParty::PreferenceFacade over the engine's preference store;
//    ThirdParty::BaseUtil: encrypted preference strings (they obfuscate, they do
//    not protect), OS name, device model, millisecond time stamp.
//  - ThirdParty::CBaseTimer: interval timer on engine time, polled by its owner.
//  - AT::SerializableDictionary: an insertion-ordered dictionary the engine's
//    serialiser can store.
//  - ThirdParty::LogViewerSupport: the program's changes to the in-game log viewer.
//
// Calls go one way: client services -> SDK bridge -> platform. Main thread only,
// except the certificate check.
#include "client_services/base_timer.h"
#include "client_services/base_util.h"
#include "client_services/log_viewer_support.h"
#include "client_services/preference_facade.h"
#include "client_services/serializable_dictionary.h"
#include "client_services/wrapper/utils.h"
#if __has_include("NimbraSDK/nimbra_sdk.h")
#include "client_services/wrapper/analytics_wrapper.h"
#include "client_services/wrapper/third_party_wrapper.h"
#endif
