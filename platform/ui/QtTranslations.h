#pragma once
// Qt's own texts (file dialogs, the edit boxes' context menus, print preview, standard buttons) in
// Danish: the translation files of Qt are loaded from the program folder's "translations" folder or
// the program folder itself, else from the system's Qt translations.
#include <QString>

namespace vak {

// Installs the Danish translation of Qt on the application; false when no translation was found.
bool InstallDanishQtTranslations(const QString& programFolder);

} // namespace vak
