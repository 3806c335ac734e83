// The step update of the resources: the newest allowed resource version, its
// version list, the one package that starts from the device's version; and
// the update-failure step that every failure of the update ends in.
#include <string>
#include <vector>

#include "launcher/ready.h"
#include "launcher/stage_services.h"
#include "launcher/stage_util.h"
#include "launcher/text_util.h"
#include "net/http.h"
#include "xml/xml.h"

namespace {

// A format that TryFormat cannot fill gives an empty string, so the callers below handle plain
// text and no optional.
std::string Fill(std::string_view format, const std::vector<launcher::FormatArg>& args) {
    return launcher::TryFormat(format, args).value_or("");
}

}  // namespace

void ready::StartStepByUpdateSuitableRes() {
    OnLoadSuitableResVersion(SelfHost());
}

// Asks for the small text file that names the newest resource version. The callbacks hold a raw
// this, and WhileAlive locks the weak handle before it calls them, so an answer that comes after
// the component was destroyed is dropped before this is used.
void ready::OnLoadSuitableResVersion(const MonoHost& monoHost) {
    std::string url =
        Fill("{0}/{1}", {launcher::FormatArg(strUpdateURL_), launcher::FormatArg(STR_RES_FILE_NAME)});
    launcher::svc::Analytics().UpdateResStart();
    ShowUILoading(2);
    auto self = SelfHost();
    HttpGet(
        monoHost, url,
        launcher::WhileAlive(self,
                             [this, monoHost](const std::optional<Bytes>& byData, const launcher::DateTime&) {
                                 OnLoadSuitableResVersionSuccess(monoHost, byData);
                             }),
        launcher::WhileAlive(self, [this, url] {
            CI::LogErrorFormat("OnLoadSuitableResVersion Error URL {0} ", url);
            CheckUpdateResFail();
        }));
}

// Reads the second comma-separated field as the newest version and compares it with the device's.
// With the text "x,1005" and a device at 1003, the step update from 1003 to 1005 begins; a device
// already at 1005 goes straight to OnUpdateResSuccess.
void ready::OnLoadSuitableResVersionSuccess(const MonoHost& monoHost, const std::optional<Bytes>& byData) {
    if (!byData) {
        CheckUpdateResFail();
        return;
    }
    // A leading byte-order mark stays in the first field, which is not read.
    std::string text = launcher::SanitizeUtf8(
        std::string_view(reinterpret_cast<const char*>(byData->data()), byData->size()));
    text = launcher::TrimEnd(text);
    text = launcher::RemoveChar(launcher::RemoveChar(text, '\r'), '\n');
    auto fields = launcher::Split(text, ',');
    // Text with no comma gives one field, and "x," gives an empty second one. Both count as a
    // failed update here, before the field is turned into a number.
    if (fields.size() < 2 || fields[1].empty()) {
        CheckUpdateResFail();
        return;
    }
    int32_t cur = ResVersion;
    int32_t newest = CI::GetInt(fields[1]);
    // Devices on the white list see the newest version uncapped. For the others a limit may be set
    // per app version: with a limit of 1005, a newest version of 1010 is lowered to 1005.
    if (!IsWhiteList()) {
        auto it = m_mapLimitResVersion.find(GetAppVersion());
        if (it != m_mapLimitResVersion.end()) {
            int32_t cap = it->second;
            // A limit below 1000 is ignored, so an entry of 0 leaves the server's version as it
            // is.
            if (cap >= 1000 && newest >= cap) newest = cap;
        }
    }
    // A device at or above the capped version counts as up to date: one at 1007 with a limit of
    // 1005 is not taken back.
    if (cur < newest) {
        OnLoadResVersionByStepUpdate(monoHost, cur, newest);
    } else {
        OnUpdateResSuccess();
    }
}

// Fetches the version list from the target version's own folder; for target 1005 the path under
// the update address is 1005/ResVersion1005.xml. Both version numbers travel with the callbacks,
// so the answer is matched against the versions this request was made for.
void ready::OnLoadResVersionByStepUpdate(const MonoHost& monoHost, int32_t nCurResVersion,
                                         int32_t nServerResVersion) {
    std::string url = Fill("{0}/{1:d}/ResVersion{2:d}.xml",
                           {launcher::FormatArg(strUpdateURL_), launcher::FormatArg(nServerResVersion),
                            launcher::FormatArg(nServerResVersion)});
    auto self = SelfHost();
    HttpGet(monoHost, url,
            launcher::WhileAlive(self,
                                 [this, monoHost, nCurResVersion, nServerResVersion, url](
                                     const std::optional<Bytes>& byData, const launcher::DateTime&) {
                                     OnLoadResVersionByStepUpdateSuccess(monoHost, nCurResVersion,
                                                                         nServerResVersion, url, byData);
                                 }),
            launcher::WhileAlive(self, [this, monoHost, nCurResVersion, nServerResVersion, url] {
                OnLoadResVersionByStepUpdateFail(monoHost, nCurResVersion, nServerResVersion, url);
            }));
}

void ready::OnLoadResVersionByStepUpdateFail(const MonoHost&, int32_t, int32_t,
                                             const std::string& strMaxResURL) {
    CI::LogErrorFormat("OnLoadResVersionByStepUpdate Error URL {0} ", strMaxResURL);
    CheckUpdateResFail();
}

// Picks the package that leads from the device's version to the target. For a device at 1003 and
// target 1005, the entry with id "1003" supplies the name, and the package address becomes the
// update address, then 1005, then that name.
void ready::OnLoadResVersionByStepUpdateSuccess(const MonoHost&, int32_t nCurResVersion,
                                                int32_t nServerResVersion, const std::string& strMaxResURL,
                                                const std::optional<Bytes>& byMaxRes) {
    if (!byMaxRes) {
        CheckUpdateResFail();
        return;
    }
    // What the walk takes out of the list; the step's own calls run after it,
    // so an error they raise is not mistaken for an unreadable list.
    enum class Outcome { NoList, NoMatch, BadName, Chosen } outcome = Outcome::NoList;
    std::string name, sha256;
    int32_t size = 0;
    try {
        std::optional<xml::XmlElement> root;
        CI::TryParse(byMaxRes, root);
        // Without a root or an AppName element the outcome stays NoList, which ends in the failure
        // step without a log line from here.
        const xml::XmlElement* appName = root ? root->FirstChild("AppName") : nullptr;
        if (appName) {
            outcome = Outcome::NoMatch;
            const std::string cur = std::to_string(nCurResVersion);
            for (const auto& entry : appName->Children()) {
                // Ids are compared as text, so an id written "01003" does not match version 1003.
                if (CI::GetString(&entry, "id") != cur) continue;
                name = CI::GetString(&entry, "name");
                size = CI::GetInt(&entry, "size");
                sha256 = entry.Attribute("sha256").value_or("");
                // The first entry with the right id decides: a name that is not a plain file name
                // ends the walk as BadName, even if a later entry has the same id.
                outcome = launcher::IsPlainFileName(name) ? Outcome::Chosen : Outcome::BadName;
                break;
            }
        }
    } catch (const std::exception& e) {
        CI::LogError(std::string("OnLoadResVersionByStepUpdate ") + e.what());
        CheckUpdateResFail();
        return;
    }
    switch (outcome) {
        case Outcome::NoList:
            CheckUpdateResFail();
            return;
        case Outcome::NoMatch:
            CI::LogErrorFormat("OnLoadResVersionByStepUpdate Fail By NoMatchVersion Error URL {0} ",
                               strMaxResURL);
            CheckUpdateResFail();
            return;
        case Outcome::BadName:
            CI::LogErrorFormat("OnLoadResVersionByStepUpdate Fail By BadPackageName Error URL {0} ",
                               strMaxResURL);
            CheckUpdateResFail();
            return;
        case Outcome::Chosen:
            break;
    }
    // The package members are written once the list has passed every check above, so a failed list
    // leaves them untouched. They must be set before OnNewVersionCheckUpdate, which takes the
    // update further.
    m_strResPackageName = name;
    m_nResPackageSize = size;
    m_strResPackageSha256 = sha256;
    // The name as the server wrote it: a query or an escape in it is the server's.
    m_strResPackageDataURL =
        Fill("{0}/{1:d}/{2}", {launcher::FormatArg(strUpdateURL_), launcher::FormatArg(nServerResVersion),
                               launcher::FormatArg(net::EscapeUrlUnsafeBytes(name))});
    OnNewVersionCheckUpdate(nServerResVersion, m_nResPackageSize);
}

// Leaves the loading display and puts the choice to the user: one callback starts the update again
// through StartStepByUpdateRes, the other closes the dialog and quits the application.
void ready::CheckUpdateResFail() {
    CI::LogError("EngineLauncherRes: Update Resource Fail");
    launcher::svc::Analytics().UpdateResFail();
    HideUILoading();
    ShowDoubleTipWindows(
        GetStringByKey(KEY_UPDATERESFAIL), GetStringByKey(KEY_YES), GetStringByKey(KEY_QUIT),
        [this] { StartStepByUpdateRes(); }, [this] { OnCancelUpdateRes(); });
}

void ready::OnCancelUpdateRes() {
    HideTip();
    CI::ApplicationQuit();
}
