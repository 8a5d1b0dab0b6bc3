#pragma once
// Makes the windows of the exchange with the central server known to the main window.
void RegisterExchangeForms();
