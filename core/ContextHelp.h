#pragma once
// Context help. A widget or window carries its help context number in the dynamic property
// "helpContext". The program's help is either a folder of HTML topics, one file "<number>.htm" per
// context with "index.htm" as the start page, or a single help document that is opened as a whole.
#include <QString>
#include <QUrl>

class QWidget;

inline constexpr const char* HelpContextProperty = "helpContext";

void SetHelpContext(QWidget* widget, int context);
int GetHelpContext(const QWidget* widget);

// The program's help folder or document; empty for none.
void SetApplicationHelpFile(const QString& path);
QString ApplicationHelpFile();

// The page that shows the topic: the topic's file in a help folder (or the folder's start page when the
// topic has no file), the document itself otherwise; empty when there is nothing to show.
QString HelpTopicFile(const QString& helpFile, int context);

// Opens the topic of the context number; false when there was nothing to open.
bool ShowHelpTopic(int context);

// Opens the help's start page: "index.htm" of a help folder, or the help document; false when there is
// no help.
bool ShowHelpStartPage();

// F1 and the help commands: the topic of the control (or of the nearest widget around it inside the
// form that has one), otherwise the form's topic, otherwise nothing. True when a topic was opened.
bool ShowContextHelp(QWidget* form, QWidget* control);

// F1 and the help menu: the topic as ShowContextHelp finds it, otherwise the start page. When nothing
// could be shown the user is told why: the help is not installed, or the desktop has no program to
// show the page. False then.
bool ShowHelp(QWidget* form, QWidget* control);

// The message for a page that exists but that the desktop could not show.
QString CannotShowMessage(const QString& what);

// Opens a page or document with the desktop's handler. When nothing can show it, at once or once the
// handler has given up, the user gets CannotShowMessage. False when it failed at once.
bool OpenOrTell(const QUrl& url);
