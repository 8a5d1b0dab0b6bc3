#pragma once
// Registers the locality-group browser and the IBA migrating-bird list with the main window.
void RegisterLocalityGroupForms();
