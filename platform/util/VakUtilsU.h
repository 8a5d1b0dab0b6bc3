#pragma once
// Deleting a folder tree and running a program to its end.
#include <QString>

// How a started program should show its window. Linux window systems let no starter decide
// this for another process, so the value is accepted for the callers' sake and not applied.
enum class ShowWindow { Normal, Hidden, Minimized, Maximized };

// Deletes the folder with everything in it, without asking. False when path is no folder
// or something in it could not be deleted.
bool DeleteFolder(const QString& path);

// Starts the command line as a new process, without a shell, and waits until it has ended.
// The line is split into program and arguments at blanks; double quotes group a part that
// holds blanks. A program that cannot be started is no error: the call returns at once.
void RunAndWait(const QString& commandLine, ShowWindow showWindow = ShowWindow::Normal);
