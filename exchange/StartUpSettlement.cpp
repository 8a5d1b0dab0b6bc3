#include "exchange/StartUpSettlement.h"

#include "exchange/iba/IbaExchange.h"

#include <exception>

void SettleUploadsAtStart(TVakDataModule& dataModule) {
    try {
        SettleIbaSnapshotNames(dataModule);
    } catch (const std::exception&) {
        // Settled when the count opens, or by the next upload or download of counts.
    }
}
