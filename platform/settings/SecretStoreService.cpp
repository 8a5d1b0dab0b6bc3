// glib's headers come before Qt's, whose keywords they would otherwise trip over.
#ifdef VAK_HAVE_LIBSECRET
#include <libsecret/secret.h>
#endif

#include "platform/settings/SecretStoreService.h"

#include <QFileInfo>

namespace vak {

namespace {

// Message for every failure to reach the keyring: store throws it, and lookup returns it,
// appending the library's own reason when one was given.
const QString kUnavailable =
    QStringLiteral("Det gemte password ligger i skrivebordets nøglering, som ikke kan nås i denne session.");

#ifdef VAK_HAVE_LIBSECRET

// A session bus to talk to, without starting one.
bool haveSessionBus() {
    // An explicit bus address is accepted without checking it. Otherwise the per-user runtime
    // directory must hold a bus socket, so a session without one gives false before any libsecret
    // call is made.
    if (!qEnvironmentVariableIsEmpty("DBUS_SESSION_BUS_ADDRESS"))
        return true;
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    return !runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/bus"));
}

// One schema with a single string attribute, built once on first use. Every item is found by the
// attribute "reference" holding the id, so store, lookup and remove reach the same item only when
// given the same id.
const SecretSchema* schema() {
    static const SecretSchema s = [] {
        // Value-initialisation leaves the unused attribute slots with null names, and a null name
        // ends libsecret's attribute list.
        SecretSchema made{};
        made.name = "org.vaktavlen.Password";
        made.flags = SECRET_SCHEMA_NONE;
        made.attributes[0].name = "reference";
        made.attributes[0].type = SECRET_SCHEMA_ATTRIBUTE_STRING;
        return made;
    }();
    return &s;
}

// Returns the error's message and frees the error, leaving the pointer null. With no error set it
// returns an empty string, which lookup reads as "no item".
QString takeError(GError*& error) {
    QString text = error ? QString::fromUtf8(error->message) : QString();
    g_clear_error(&error);
    return text;
}

#endif

} // namespace

#ifdef VAK_HAVE_LIBSECRET

bool SecretStoreService::available() {
    if (!haveSessionBus())
        return false;
    GError* error = nullptr;
    // Opening a session asks the service itself, so an absent one shows here.
    SecretService* service = secret_service_get_sync(SECRET_SERVICE_OPEN_SESSION, nullptr, &error);
    // Any reason for the failure is dropped; the caller only learns whether the service answered.
    g_clear_error(&error);
    if (!service)
        return false;
    // Only reachability is wanted, so the service reference is released at once.
    g_object_unref(service);
    return true;
}

void SecretStoreService::store(const QString& id, const QString& secret) {
    if (!haveSessionBus())
        throw SecretStoreError(kUnavailable);
    GError* error = nullptr;
    const QByteArray ref = id.toLatin1();
    QByteArray plain = secret.toUtf8();
    const gboolean ok =
        secret_password_store_sync(schema(), SECRET_COLLECTION_DEFAULT, "Vaktavlen password", plain.constData(),
                                   nullptr, &error, "reference", ref.constData(), nullptr);
    // The UTF-8 copy of the password is overwritten whether or not the store worked, and before
    // the failure branch can throw.
    std::fill(plain.begin(), plain.end(), '\0');
    if (!ok)
        throw SecretStoreError(QStringLiteral("Passwordet kan ikke gemmes i nøgleringen: %1").arg(takeError(error)));
}

SecretLookup SecretStoreService::lookup(const QString& id, QString& secret, QString& error) {
    if (!haveSessionBus()) {
        error = kUnavailable;
        return SecretLookup::Unreadable;
    }
    GError* gerror = nullptr;
    const QByteArray ref = id.toLatin1();
    gchar* found = secret_password_lookup_sync(schema(), nullptr, &gerror, "reference", ref.constData(), nullptr);
    // libsecret returns null with no error when no item matches, which gives NotHeld. Null with an
    // error means the keyring could not be read, which gives Unreadable and carries the reason.
    if (!found) {
        const QString reason = takeError(gerror);
        if (reason.isEmpty()) {
            error = QStringLiteral("Det gemte password findes ikke i nøgleringen.");
            return SecretLookup::NotHeld;
        }
        error = kUnavailable + QLatin1Char(' ') + reason;
        return SecretLookup::Unreadable;
    }
    secret = QString::fromUtf8(found);
    // The returned password memory belongs to libsecret and is released with its own free function
    // after being copied into the QString.
    secret_password_free(found);
    return SecretLookup::Found;
}

// Best effort: with no bus nothing is attempted, and a failed or empty clear is not reported to
// the caller.
void SecretStoreService::remove(const QString& id) {
    if (!haveSessionBus())
        return;
    GError* error = nullptr;
    const QByteArray ref = id.toLatin1();
    secret_password_clear_sync(schema(), nullptr, &error, "reference", ref.constData(), nullptr);
    g_clear_error(&error);
}

#else

// Built without libsecret: the backend is never available, store always throws, lookup always
// reports Unreadable with the same message, and remove does nothing.
bool SecretStoreService::available() {
    return false;
}

void SecretStoreService::store(const QString&, const QString&) {
    throw SecretStoreError(kUnavailable);
}

SecretLookup SecretStoreService::lookup(const QString&, QString&, QString& error) {
    error = kUnavailable;
    return SecretLookup::Unreadable;
}

void SecretStoreService::remove(const QString&) {}

#endif

} // namespace vak
