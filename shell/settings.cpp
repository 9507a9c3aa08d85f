/*
 * Reads and writes the workstation's orvanta.ini with QSettings in INI format. Each call opens the
 * file afresh from settingsFilePath(), so a write is seen by the next read without any state
 * shared between calls. When the file does not exist yet, the reads return the defaults.
 */
#include "shell/settings.h"

#include "store/paths.h"

#include <QDir>
#include <QFileInfo>
#include <QSettings>
#include <QStandardPaths>

namespace shell {
namespace {
const QString kUserKey = QStringLiteral("login/userm");
const QString kPathKey = QStringLiteral("login/path");
const QString kScanKey = QStringLiteral("entry/scanAddsToLine");
} // namespace

QString settingsFilePath() {
    return QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation) +
           QStringLiteral("/orvanta.ini");
}

LoginSettings readLoginSettings() {
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    LoginSettings s;
    s.userName = ini.value(kUserKey, QStringLiteral("system")).toString();
    // The default may copy the demo account set into the user's data folder: only ask for it
    // when the key is absent.
    s.path = ini.contains(kPathKey) ? ini.value(kPathKey).toString() : store::demoAccountSetPath();
    return s;
}

void writeLoginSettings(const LoginSettings& settings) {
    const QString file = settingsFilePath();
    // Creates the configuration folder first, so the first write on a fresh workstation has
    // somewhere to go.
    QDir().mkpath(QFileInfo(file).absolutePath());
    QSettings ini(file, QSettings::IniFormat);
    ini.setValue(kUserKey, settings.userName);
    ini.setValue(kPathKey, settings.path);
    // sync() flushes now, so a read made right after sees both keys.
    ini.sync();
}

EntrySettings readEntrySettings() {
    QSettings ini(settingsFilePath(), QSettings::IniFormat);
    EntrySettings s;
    // The fallback is the struct's own initial value, true, so an absent key keeps true.
    s.scanAddsToLine = ini.value(kScanKey, s.scanAddsToLine).toBool();
    return s;
}

} // namespace shell
