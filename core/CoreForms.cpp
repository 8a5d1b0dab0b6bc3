/*
 * Registers a factory for each of the five core window classes with TFormRegistry, keyed by the
 * class name from its Qt meta-object; each factory builds the window with the given owner and
 * ignores the option map.
 */
#include "core/CoreForms.h"

#include "core/BackupFormU.h"
#include "core/FormRegistry.h"
#include "core/NewsFormU.h"
#include "core/OptionsFormU.h"
#include "core/SetupFormU.h"
#include "core/StamDataFormU.h"

namespace {

template <class F> void registerForm() {
    const QString name = QString::fromLatin1(F::staticMetaObject.className());
    TFormRegistry& registry = TFormRegistry::instance();
    // A name that is already registered keeps its existing factory and is not overwritten.
    if (!registry.IsRegistered(name))
        registry.Register(name, [](QWidget* owner, const QVariantMap&) { return new F(owner); });
}

} // namespace

void RegisterCoreForms() {
    registerForm<TStamDataForm>();
    registerForm<TSetupForm>();
    registerForm<TfrmOptions>();
    registerForm<TNewsForm>();
    registerForm<TBackupForm>();
}
