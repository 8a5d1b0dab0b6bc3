#pragma once
// The owner's log-on to the central database: the user id and the password of the owner row.
#include <QString>
#include <QVariant>

class TVakDataModule;

struct OwnerLogin {
    QVariant userId;  // null when the owner row has none (or there is no owner row)
    QString password; // in the clear, from its protected form; a null text when the owner row has none
    // Why a password the owner row holds cannot be read back by this user (kept in another user's
    // store); empty when it can.
    QString passwordProblem;

    static OwnerLogin read(TVakDataModule& dataModule);
    // Both values are present.
    bool isComplete() const { return !userId.isNull() && !password.isNull(); }
};
