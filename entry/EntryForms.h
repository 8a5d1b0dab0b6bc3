#pragma once
// Makes the windows of observation entry, lookups and queries known to the main window.
void RegisterEntryForms();
