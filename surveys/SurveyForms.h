#pragma once
// Registers the survey windows with the main window's window registry.
void RegisterSurveyForms();
