#pragma once

#include <QFont>
#include <QObject>
#include <QString>

namespace Core {
class NotificationCenter;
class UserDefaults;
} // namespace Core

namespace Terminal {

// The font settings of every terminal view: family ("__system__" for the system's
// monospaced font), size in points and line spacing. Made once by the application and
// handed to the settings window, which edits it, and the session stores, which apply
// it. Each change is stored and announced with tessalineTerminalFontChanged.
class TerminalFont : public QObject
{
    Q_OBJECT
public:
    TerminalFont(Core::UserDefaults &defaults, Core::NotificationCenter &center,
                 QObject *parent = nullptr);

    QString family() const { return m_family; }
    double size() const { return m_size; }
    double lineSpacing() const { return m_lineSpacing; }

    // Stored as given, unchecked: a size of 0 reads back as 13 next time.
    void setFamily(const QString &family);
    void setSize(double size);
    void setLineSpacing(double lineSpacing);

    // Reads the settings again, after another editor of them announced a change.
    void reload();
    // The font views draw with: the chosen family when the system has it, else the
    // system's monospaced font, at the chosen size.
    QFont font() const;

private:
    void announce();

    Core::UserDefaults &m_defaults;
    Core::NotificationCenter &m_center;
    QString m_family;
    double m_size = 0;
    double m_lineSpacing = 0;
};

// Whether the cursor blinks: only a stored Boolean true says so.
bool terminalCursorBlinks(const Core::UserDefaults &defaults);
// Whether the graphics-card renderer is wanted: a stored Boolean, else true. There is
// one raster painter; the setting is kept so that the choice survives.
bool terminalUseMetalSetting(const Core::UserDefaults &defaults);

} // namespace Terminal
