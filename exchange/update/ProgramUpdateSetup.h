#pragma once
// Connects the update check and the program update to the main window: the background check starts on
// WM_VAK_START_UPDATE_CHECK, and the "Hent..." button runs the interactive check with its progress in
// the window's update label.
void InstallProgramUpdate();

// After the message loop: ShutDown (core/StartUp.h), then the end of the process. When an update check
// had to be left on the network, the process ends here at once, without the clean-ups at exit of the
// libraries that check may still be in; otherwise the result is returned for main to end with.
int EndProgram(int result);
