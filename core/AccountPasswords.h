#pragma once
// The passwords of the central server's accounts. Both are settings, none is built into the program,
// and neither stays in the clear in the settings file: the file holds a reference to the program's
// protected store (the one that keeps the owner's password). A plain value there, as configuration
// supplies it, is read as it is until the start-up replaces it by a reference.
#include <QString>

namespace vak {
class IniFile;
class SecretStore;
} // namespace vak

enum TAccountKind : int {
    akFtp = 0,      // the update server's FTP account: [FTP] PASSWORD
    akDatabase = 1, // the central databases' account: [SERVER] PASSWORD
};

// The password of the account of the kind; empty when none is set or the store cannot give it back.
// Writes nothing (the background update check reads it too).
QString BuildAccountPassword(const vak::IniFile& ini, vak::SecretStore& store, int kind);

// Replaces plain account passwords in the settings file by references to the store; a password the
// store cannot keep stays as it is. Each account of a settings file has one entry in the store, which
// every such move replaces. Returns what the user is told when the store could not keep them (empty
// when nothing was left in the clear).
QString ProtectAccountPasswords(vak::IniFile& ini, vak::SecretStore& store);

// Puts the account's password into its entry of the store and its reference into the settings file
// (an empty password empties both). Raises vak::SecretStoreError when the store cannot keep it.
void StoreAccountPassword(vak::IniFile& ini, vak::SecretStore& store, int kind, const QString& plain);

// What the user is told when a stored password cannot be read back by this user; empty when it can (or
// is not kept in the store). `what` names the password ("Ejerens password"), `where` says where to
// type it again ("i \"Brugerinformationer\"").
QString StoredPasswordProblem(const vak::SecretStore& store, const QString& stored, const QString& what,
                              const QString& where);

// The same for the account password of the kind.
QString AccountPasswordProblem(const vak::IniFile& ini, const vak::SecretStore& store, int kind);
