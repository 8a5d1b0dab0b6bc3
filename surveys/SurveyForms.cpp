#include "surveys/SurveyForms.h"

#include "core/DataModuleU.h"
#include "core/FormRegistry.h"
#include "surveys/frmYngleparU.h"

void RegisterSurveyForms() {
    TFormRegistry::instance().Register(QStringLiteral("TfrmYnglepar"), [](QWidget* owner, const QVariantMap&) -> QWidget* {
        return new TfrmYnglepar(*VakDataModule, owner);
    });
}
