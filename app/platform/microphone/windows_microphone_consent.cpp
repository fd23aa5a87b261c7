#include "windows_microphone_consent.h"

#include "app/platform/microphone/win_registry.h"
#include "app/platform/system/this_platform.h"

namespace tarvex {

namespace {

const QString kConsentStore = QStringLiteral(
    "\\Software\\Microsoft\\Windows\\CurrentVersion\\CapabilityAccessManager\\ConsentStore\\"
    "microphone");

}  // namespace

bool windowsMicrophoneConsentGranted(const RegistryStringReader& read) {
    const QString value = QStringLiteral("Value");
    const QString switches[] = {
        QStringLiteral("HKEY_LOCAL_MACHINE") + kConsentStore,
        QStringLiteral("HKEY_CURRENT_USER") + kConsentStore,
        QStringLiteral("HKEY_CURRENT_USER") + kConsentStore + QStringLiteral("\\NonPackaged"),
    };
    for (const QString& key : switches) {
        if (read(key, value).trimmed().compare(QStringLiteral("Deny"), Qt::CaseInsensitive) == 0)
            return false;
    }
    return true;
}

bool systemMicrophoneConsentGranted() {
    // Compiled on every system; the registry reader exists only in the Windows build.
    if constexpr (kThisPlatform == Platform::windows) {
        return windowsMicrophoneConsentGranted([](const QString& keyPath, const QString& name) {
            const auto value = readRegistryString(keyPath.toStdWString(), name.toStdWString());
            return value ? QString::fromStdWString(*value) : QString();
        });
    } else {
        return true;
    }
}

}  // namespace tarvex
