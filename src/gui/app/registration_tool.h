#pragma once
#include <QString>

class QSettings;

namespace ov {

// The separate registration tool that plain JP2 files (images without a header record) are
// handed to. Its path is the program's one persistent setting, `geopin_tool_path`, kept in
// the user's settings (~/.config/Ordovik/ordovik-viewer.conf); it defaults to
// /usr/local/bin/geopin, where a local install of the tool puts it.
class RegistrationTool {
public:
    static constexpr const char* settingKey = "geopin_tool_path";
    static QString defaultPath();

    explicit RegistrationTool(QSettings& settings);

    QString geopin_tool_path() const;
    void setPath(const QString& path);
    bool isPresent() const;

    enum class HandOff { Started, Missing, FailedToStart };
    // Starts the tool detached with the file's path as its only argument. The tool is run
    // directly, never through a shell, so no part of the path is ever interpreted.
    HandOff handOff(const QString& jp2Path) const;

private:
    QSettings& settings_;
};

}  // namespace ov
