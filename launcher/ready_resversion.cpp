// Reading the built-in and downloaded resource versions at start-up, and the version label.
#include <optional>
#include <string>
#include <vector>

#include "files/files.h"
#include "launcher/ci.h"
#include "launcher/ready.h"
#include "launcher/text_util.h"

std::string ready::GetAppVersion() const {
    return engine::Engine::Current().Device().app_version;
}

void ready::DeleteResDir() {
    std::string dir = engine::Engine::Current().PersistentDataPath().string() + STR_VERSION_DIR;
    if (files::DirectoryExists(dir)) files::DeleteDirectory(dir);
}

void ready::InitAndCheckResVersion() {
    if (assetVersion) {
        std::string text = launcher::RemoveChar(assetVersion->text, '\r');
        for (const std::string& line : launcher::Split(text, '\n')) {
            auto parts = launcher::Split(line, '=');
            if (parts.size() >= 2 && parts[0] == "ResVersion")
                ResVersion = launcher::ParseInt32(parts[1]).value_or(0);
        }
    }
    const std::string app = GetAppVersion();
    SetLabelText(lblApp, FormatStringByKey(KEY_APP, {app}));

    std::string file = engine::Engine::Current().PersistentDataPath().string() + STR_VERSION_FILE;
    if (files::Exists(file)) {
        // An "Update.ver" that cannot be read (a folder of that name, no
        // permission) is as good as an invalid one: the folder goes and the
        // built-in version stands.
        std::optional<std::string> content;
        if (files::FileExists(file)) {
            try {
                content = files::ReadAllText(file);
            } catch (const files::FileError& e) {
                CI::LogWarning(std::string("InitAndCheckResVersion ") + e.what());
            }
        }
        std::vector<std::string> fields;
        if (content)
            fields = launcher::Split(launcher::RemoveChar(launcher::RemoveChar(*content, '\r'), '\n'), ',');
        if (fields.size() < 2 || fields[0] != app)
            DeleteResDir();  // unreadable, or resources of another app version
        else
            ResVersion = launcher::ParseInt32(fields[1]).value_or(0);
    }
    SetLabelText(lblApp, FormatStringByKey(KEY_APP, {app + "." + std::to_string(ResVersion)}));
}
