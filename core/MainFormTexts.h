#pragma once
// Texts and settings the main window shows and reads, kept apart from the window so they can be used
// and checked without one.
#include <QList>
#include <QString>
#include <QUrl>

class QKeySequence;

// "[Observationer]" followed by the texts of the enabled features in bit order.
QString FeatureText(quint8 featureFlags);

// A control's hint with its action's shortcut in front: "[F5] - <hint>"; the plain hint without one.
QString HintWithShortCut(const QString& hint, const QKeySequence& shortcut);

// The status item of the menu bar: the text between eight blanks on each side.
QString StatusItemText(const QString& text);

// One entry of the settings file's DATABASE section: the name and its description.
struct TDatabaseEntry {
    QString name;
    QString description;
};
// The DATABASE section of the settings file in file order.
QList<TDatabaseEntry> ReadDatabaseEntries(const QString& iniFileName);

// The settings file that belongs to a program file: its path with ".ini".
QString IniFileOfProgram(const QString& programFile);

// The central server's host name: SYSTEM/SERVERHOST, empty when not set.
QString ReadServerHost(const QString& iniFileName);
// A page of the web site on the host: "https://<host><path>" (path starts with "/").
QUrl ServerAddress(const QString& host, const QString& pathAndQuery);
// The owner's own observations on the web site.
QUrl MyObservationsAddress(const QString& host, const QString& observerCode);

// Messages of the main window.
QString SyncQuestionText();
QString EntryWindowOpenWarning();
QString NoOwnerEntryMessage();
QString NoOwnerUploadMessage(const QString& serverHost);
