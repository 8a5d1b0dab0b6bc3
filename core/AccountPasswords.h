#pragma once
// The passwords of the central server's accounts. Both are settings; none is built into the program.
#include <QString>

namespace vak {
class IniFile;
}

enum TAccountKind : int {
    akFtp = 0,      // the update server's FTP account: [FTP] PASSWORD
    akDatabase = 1, // the central databases' account: [SERVER] PASSWORD
};

// The password of the account of the kind, from the settings file; empty when none is set.
QString BuildAccountPassword(const vak::IniFile& ini, int kind);
