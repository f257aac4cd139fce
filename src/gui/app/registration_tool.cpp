/*
 * Finds and starts the registration tool. The path is read from and written to the shared
 * QSettings under settingKey, and defaultPath() is used while nothing is stored. handOff checks
 * that a file exists at that path before starting the tool detached.
 */
#include "gui/app/registration_tool.h"

#include <QFileInfo>
#include <QProcess>
#include <QSettings>

namespace ov {

QString RegistrationTool::defaultPath() { return QStringLiteral("/usr/local/bin/geopin"); }

RegistrationTool::RegistrationTool(QSettings& settings) : settings_(settings) {}

QString RegistrationTool::geopin_tool_path() const {
    return settings_.value(settingKey, defaultPath()).toString();
}

void RegistrationTool::setPath(const QString& path) { settings_.setValue(settingKey, path); }

// isFile turns down a directory at the configured path, so handOff reports Missing rather than
// trying to start it.
bool RegistrationTool::isPresent() const {
    const QFileInfo tool(geopin_tool_path());
    return tool.exists() && tool.isFile();
}

RegistrationTool::HandOff RegistrationTool::handOff(const QString& jp2Path) const {
    if (!isPresent()) return HandOff::Missing;
    // The path as given; one starting with '-' is made absolute so the tool cannot take it
    // for an option.
    const QString argument =
        jp2Path.startsWith('-') ? QFileInfo(jp2Path).absoluteFilePath() : jp2Path;
    return QProcess::startDetached(geopin_tool_path(), {argument}) ? HandOff::Started
                                                                   : HandOff::FailedToStart;
}

}  // namespace ov
