#pragma once
// Protected passwords in the desktop's Secret Service (the user's keyring), one item per id. Only
// available where the session has a message bus and a running or startable service.
#include "platform/settings/SecretStore.h"

namespace vak {

class SecretStoreService : public SecretBackend {
public:
    QChar kind() const override { return QLatin1Char('s'); }
    bool available() override;
    void store(const QString& id, const QString& secret) override;
    SecretLookup lookup(const QString& id, QString& secret, QString& error) override;
    void remove(const QString& id) override;
};

} // namespace vak
