#pragma once
// Registers the windows of the application core with TFormRegistry, so that the main window's
// actions can open them. A class that already has a factory keeps it.
void RegisterCoreForms();
