/*
 * Keeps each window's geometry and state in a position store under Forms/<name>: they are read at
 * the first show and written in the destructor, both only while m_restore is set. Settings go
 * through an IniFile opened anew for every ReadSetting or WriteSetting call. The file-name globals
 * are shared by all windows, so setting one affects every later read or write. The message-box
 * helpers hold a PromptOwner for this window while the box is up.
 */
#include "platform/ui/frmVAK.h"

#include "platform/settings/IniFile.h"
#include "platform/ui/ShadowHint.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QSettings>

namespace vak {

namespace {

// Empty means the default: the .ini file beside the program, and the per-user store.
QString g_settingsFile;
QString g_positionFile;

const QString kFormsGroup = QStringLiteral("Forms");
const QString kLeft = QStringLiteral("Left");
const QString kTop = QStringLiteral("Top");
const QString kWidth = QStringLiteral("Width");
const QString kHeight = QStringLiteral("Height");
// The keys in each window's group Forms/<name>.
const QString kState = QStringLiteral("State");

// The values stored under State; savePosition writes all three, but restorePosition acts only on
// StateMaximized.
enum SavedState { StateNormal = 0, StateMinimized = 1, StateMaximized = 2 };

// True when rect overlaps the available area of at least one screen, even by one pixel; with no
// screens at all it is false.
bool onSomeScreen(const QRect& rect) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        if (screen->availableGeometry().intersects(rect))
            return true;
    }
    return false;
}

} // namespace

TfrmVAK::TfrmVAK(QWidget* owner) : Form(owner) {
    setCaption(QStringLiteral("frmVAK"));
    QVariant restore;
    // The default passed is true.
    ReadSetting(QStringLiteral("SETUP"), QStringLiteral("FORMRESTORE"), restore, true, varBoolean);
    m_restore = restore.toBool();
    // install does nothing after the first window, so every window can call it.
    TShadowHint::install();
}

TfrmVAK::~TfrmVAK() {
    savePosition();
}

void TfrmVAK::FormClose(CloseAction& action) {
    action = CloseAction::Free;
}

int TfrmVAK::ConfirmYesNo(const QString& message, int helpContext) {
    const PromptOwner owner(this);
    return Prompts::instance().messageDlg(message, DialogType::Confirmation, mbYesNo, helpContext);
}

int TfrmVAK::ConfirmYesNoCancel(const QString& message, int helpContext) {
    const PromptOwner owner(this);
    return Prompts::instance().messageDlg(message, DialogType::Confirmation, mbYesNoCancel, helpContext);
}

void TfrmVAK::ShowMessageBox(DialogType dialogType, const QString& message, int helpContext) {
    const PromptOwner owner(this);
    Prompts::instance().messageDlg(message, dialogType, mbOK, helpContext);
}

QString TfrmVAK::SettingsFileName() {
    if (!g_settingsFile.isEmpty())
        return g_settingsFile;
    const QFileInfo program(QCoreApplication::applicationFilePath());
    // For /opt/app/vak.bin this gives /opt/app/vak.ini; completeBaseName drops only the last
    // suffix.
    return program.path() + QLatin1Char('/') + program.completeBaseName() + QStringLiteral(".ini");
}

void TfrmVAK::setSettingsFileName(const QString& fileName) {
    g_settingsFile = fileName;
}

void TfrmVAK::ReadSetting(const QString& section, const QString& key, QVariant& value, const QVariant& defaultValue,
                          int valueType) {
    const IniFile ini(SettingsFileName());
    // valueType is a plain int, so any code outside SettingType falls through to the string
    // branch.
    switch (valueType) {
    case varInteger:
        value = ini.ReadInteger(section, key, defaultValue.toInt());
        break;
    case varBoolean:
        value = ini.ReadBool(section, key, defaultValue.toBool());
        break;
    default:
        value = ini.ReadString(section, key, defaultValue.toString());
        break;
    }
}

void TfrmVAK::WriteSetting(const QString& section, const QString& key, const QVariant& value, int valueType) {
    IniFile ini(SettingsFileName());
    switch (valueType) {
    case varInteger:
        ini.WriteInteger(section, key, value.toInt());
        break;
    case varBoolean:
        ini.WriteBool(section, key, value.toBool());
        break;
    case varString:
        ini.WriteString(section, key, value.toString());
        break;
    default:
        break;
    }
}

void TfrmVAK::setPositionStoreFile(const QString& fileName) {
    g_positionFile = fileName;
}

std::unique_ptr<QSettings> TfrmVAK::positionStore() {
    if (!g_positionFile.isEmpty())
        return std::make_unique<QSettings>(g_positionFile, QSettings::IniFormat);
    // A QSettings made from an organization name alone uses the native per-user store with an
    // empty application name.
    return std::make_unique<QSettings>(QStringLiteral("Vaktavlen"));
}

void TfrmVAK::DeleteSavedPositions() {
    // Removes the Forms group together with every window's keys below it.
    positionStore()->remove(kFormsGroup);
}

void TfrmVAK::setVisible(bool visible) {
    // Only the first show does this; later hide and show cycles keep whatever geometry the window
    // has by then.
    if (visible && !m_shown) {
        // Subclasses name themselves after the base constructor, so the name is taken at first show.
        m_shown = true;
        // Falls back to the class name, so two windows of one class that both lack a form name
        // share one saved position.
        m_positionName = formName().isEmpty() ? QString::fromLatin1(metaObject()->className()) : formName();
        if (m_restore)
            restorePosition();
    }
    Form::setVisible(visible);
}

void TfrmVAK::restorePosition() {
    auto store = positionStore();
    store->beginGroup(kFormsGroup + QLatin1Char('/') + m_positionName);
    // Nothing is restored until a size has been saved; a missing Left or Top then reads as 0.
    if (!store->contains(kWidth) || !store->contains(kHeight))
        return;
    const QRect rect(store->value(kLeft).toInt(), store->value(kTop).toInt(), store->value(kWidth).toInt(),
                     store->value(kHeight).toInt());
    // A zero or negative size from a damaged store is ignored.
    if (rect.width() <= 0 || rect.height() <= 0)
        return;
    // A position on a screen that is no longer there keeps the window's own placement.
    if (onSomeScreen(rect))
        setGeometry(rect);
    else
        resize(rect.size());
    // Maximised is set after the geometry, so un-maximising goes back to the restored rectangle.
    if (store->value(kState).toInt() == StateMaximized)
        setWindowState(windowState() | Qt::WindowMaximized);
}

void TfrmVAK::savePosition() {
    // A window that was never shown has no position name and nothing to save.
    if (!m_restore || !m_shown)
        return;
    // normalGeometry is the rectangle a maximised or full-screen window goes back to, so the next
    // start does not open at screen size.
    const QRect rect = (isMaximized() || isFullScreen()) ? normalGeometry() : geometry();
    // A full-screen window that is not also maximised is stored as StateNormal.
    const int state = isMaximized() ? StateMaximized : isMinimized() ? StateMinimized : StateNormal;
    auto store = positionStore();
    store->beginGroup(kFormsGroup + QLatin1Char('/') + m_positionName);
    store->setValue(kLeft, rect.left());
    store->setValue(kTop, rect.top());
    store->setValue(kWidth, rect.width());
    store->setValue(kHeight, rect.height());
    store->setValue(kState, state);
}

} // namespace vak
