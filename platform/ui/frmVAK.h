#pragma once
// Base of the program's own family of windows: keeps each window's position, size and state per form
// name, frees the window when it closes, makes TShadowHint the application's hint window, and offers
// confirmation boxes and typed settings-file access.
#include "platform/ui/Form.h"

#include <QRect>
#include <QVariant>

#include <memory>

class QSettings;

namespace vak {

// Type codes of ReadSetting and WriteSetting.
enum SettingType : int {
    varInteger = 3,
    varBoolean = 11,
    varString = 256,
};

class TfrmVAK : public Form {
    Q_OBJECT
public:
    explicit TfrmVAK(QWidget* owner = nullptr);
    ~TfrmVAK() override;

    int ConfirmYesNo(const QString& message, int helpContext = 0);
    int ConfirmYesNoCancel(const QString& message, int helpContext = 0);
    void ShowMessageBox(DialogType dialogType, const QString& message, int helpContext = 0);

    // One value of the settings file, read as the type code says (integer, Boolean or string; any other
    // code reads a string) with the default converted to that type.
    static void ReadSetting(const QString& section, const QString& key, QVariant& value, const QVariant& defaultValue,
                            int valueType);
    // Writes an integer, a Boolean or a string; other type codes write nothing.
    static void WriteSetting(const QString& section, const QString& key, const QVariant& value, int valueType);

    // The settings file: the running program's path with ".ini", unless one was set.
    static QString SettingsFileName();
    static void setSettingsFileName(const QString& fileName);

    // Where window positions are kept: the per-user store of organization "Vaktavlen" unless a
    // settings file in INI form was set (an empty name goes back to the per-user store).
    static void setPositionStoreFile(const QString& fileName);
    // Forgets the saved positions of every window.
    static void DeleteSavedPositions();

    // Whether this window restores and saves its position (from SETUP/FORMRESTORE at creation).
    bool restoresPosition() const { return m_restore; }

    void setVisible(bool visible) override;

protected:
    void FormClose(CloseAction& action) override;
    // For windows whose position is kept whatever SETUP/FORMRESTORE says; call before the first show.
    void KeepPositionAlways() { m_restore = true; }

private:
    static std::unique_ptr<QSettings> positionStore();
    void restorePosition();
    void savePosition();

    bool m_restore = true;
    bool m_shown = false;
    QString m_positionName;
};

} // namespace vak
