#pragma once
// Connects the update check and the program update to the main window: the background check starts on
// WM_VAK_START_UPDATE_CHECK, and the "Hent..." button runs the interactive check with its progress in
// the window's update label.
void InstallProgramUpdate();
