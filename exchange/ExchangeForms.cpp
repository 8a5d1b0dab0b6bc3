#include "exchange/ExchangeForms.h"

#include "core/DataModuleU.h"
#include "core/FormRegistry.h"
#include "entry/OpenLookupForm.h"
#include "exchange/DownLoadFormU.h"
#include "exchange/MaintainaceFormU.h"
#include "exchange/UploadFormU.h"

void RegisterExchangeForms() {
    TFormRegistry::instance().Register(QStringLiteral("TUploadForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TUploadForm(*VakDataModule, owner);
    });
    TFormRegistry::instance().Register(QStringLiteral("TDownloadForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TDownloadForm(*VakDataModule, owner);
    });
    TFormRegistry::instance().Register(QStringLiteral("TMaintainaceForm"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TMaintainaceForm(*VakDataModule, owner);
    });
    const auto lookup = [](QWidget*, const QString& table, const QString& keyField, QString& value) {
        const vak::LookupResult result = OpenLookupForm(vak::LookupTarget(), table, keyField);
        if (result.Picked)
            value = result.ResultValue.toString();
        return result.Picked;
    };
    TUploadForm::SetLookupFunction(lookup);
    TDownloadForm::SetLookupFunction(lookup);
}
