#pragma once
// Opening the data module's two central-server connections: the observation database with the
// owner's login check, the login record and the version gate for one feature, the IBA database,
// and what the owner's rights on the server are. The connections stay open on success; callers
// close the observation database when their work ends.
#include "core/VakError.h"
#include "exchange/server/UserLevels.h"

#include <QStringList>

#include <exception>
#include <memory>

class TVakDataModule;

// Feature codes of the version gate: the server's SYS_PRG_VER.allow text must hold the digit.
enum TWebFeature : quint8 {
    wfTestConnection = 0,  // "1": test connection, IBA connection
    wfUpload = 1,          // "2"
    wfDownload = 2,        // "3"
    wfServerQueries = 3,   // "4"
    wfSynchronisation = 4, // "5"
    wfUserGroups = 5,      // "0"
};

// True when the observation database is connected and the asked checks passed. A refused login or
// version (with RaiseIfRefused) disconnects and raises EVakError; a missing owner shows a message and
// answers false.
bool ConnectWebDatabase(TVakDataModule& dataModule, bool CheckLogin, bool CheckVersion, quint8 FeatureCode,
                        bool RaiseIfRefused);

// True when the IBA database is connected (with CheckLogin: and the observation database passed
// ConnectWebDatabase(true, true, 0, true)).
bool ConnectIbaDatabase(TVakDataModule& dataModule, bool CheckLogin);

// The owner's memberships; empty when ConnectWebDatabase answered false without an error.
std::unique_ptr<TUserLevels> GetUserLevels(TVakDataModule& dataModule);

// LOKNR of every locality in the owner's caretaker IBA sites, as texts.
QStringList GetCaretakerLocalities(TVakDataModule& dataModule);

// The central server's host name (the ServerHost setting).
QString ServerHost(const TVakDataModule& dataModule);

// An error of a connection to a central database, or of a query on it, as the connect routines
// report it: EVakError whose text tells a known cause in Danish before the original text, which
// stays for support.
[[noreturn]] void RaiseConnectionFailure(const std::exception& e);

// Runs work with its errors reported as RaiseConnectionFailure does; an EVakError passes as it is.
template <typename Work> auto WrapConnectionErrors(Work work) {
    try {
        return work();
    } catch (const EVakError&) {
        throw;
    } catch (const std::exception& e) {
        RaiseConnectionFailure(e);
    }
}
