// Reports of the data module: a layout of the System folder loaded by name into one of the two
// engines, filled from up to three result tables, and shown in a preview or opened in the designer.
#include "core/ReportPreviewFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/DataSet.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDesigner.h"
#include "platform/report/ReportPreviewControl.h"
#include "platform/report/ReportPreviewWindow.h"
#include "platform/ui/Prompts.h"

#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QPointer>

#include <memory>

namespace {

const QString kDefaultLayout = QStringLiteral("Default");

// Gives the bound result tables the names the layouts use, and their own names back at the end,
// also when the report fails.
class ResultSetNames {
public:
    void rename(vak::DataSet* dataSet, const QString& name) {
        if (!dataSet)
            return;
        m_saved.append({dataSet, dataSet->objectName()});
        if (dataSet->objectName() != name)
            dataSet->setObjectName(name);
    }
    ~ResultSetNames() {
        for (const auto& [dataSet, name] : m_saved)
            if (dataSet && dataSet->objectName() != name)
                dataSet->setObjectName(name);
    }

private:
    QList<std::pair<QPointer<vak::DataSet>, QString>> m_saved;
};

} // namespace

vak::Report& TVakDataModule::ReportEngine(bool newEngine) {
    vak::Report*& engine = newEngine ? frxReport1 : frReport1;
    if (!engine) {
        engine = new vak::Report(this);
        engine->setObjectName(newEngine ? QStringLiteral("frxReport1") : QStringLiteral("frReport1"));
    }
    return *engine;
}

QString TVakDataModule::ReportLayoutPath(const QString& name, bool newEngine) const {
    return ProgramFolder + QStringLiteral("System/") + name +
           (newEngine ? QStringLiteral(".fr3") : QStringLiteral(".frf"));
}

void TVakDataModule::LoadReportFile(const QString& name, bool& newEngine) {
    if (QFile::exists(ReportLayoutPath(name, true)))
        newEngine = true;
    ReportEngine(newEngine).loadFromFile(ReportLayoutPath(name, newEngine));
}

void TVakDataModule::LoadReport(vak::DataSet* first, vak::DataSet* second, vak::DataSet* third, const QString& name,
                                vak::ReportPreviewControl* preview, bool load, bool newEngine) {
    if (!name.isEmpty() && load)
        LoadReportFile(name, newEngine);
    vak::Report& engine = ReportEngine(newEngine);
    vak::Report& newer = ReportEngine(true);
    ResultSetNames names;
    if (first) {
        names.rename(first, vak::Report::LinkName(1));
        engine.setDataSet(1, first);
    }
    // The second and third result sets are the newer engine's only.
    if (second) {
        names.rename(second, vak::Report::LinkName(2));
        newer.setDataSet(2, second);
    }
    if (third) {
        names.rename(third, vak::Report::LinkName(3));
        newer.setDataSet(3, third);
    }

    if (vak::Prompts::instance().ctrlHeld()) {
        while (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        QString layoutName = name;
        if (layoutName.isEmpty())
            layoutName = QFileInfo(ReportEngine(false).fileName()).completeBaseName();
        // Without a layout in the older engine the name is the one the selected engine holds.
        if (layoutName.isEmpty())
            layoutName = QFileInfo(engine.fileName()).completeBaseName();
        if (layoutName.isEmpty())
            layoutName = kDefaultLayout;
        const QString path = ReportLayoutPath(layoutName, newEngine);
        if (QFile::exists(path)) {
            engine.loadFromFile(path);
        } else {
            engine.loadFromFile(ReportLayoutPath(kDefaultLayout, newEngine));
            engine.saveToFile(path);
        }
        vak::ReportDesigner designer(engine, QApplication::activeWindow());
        designer.exec();
        return;
    }

    const vak::ReportDocument document = engine.prepare();
    if (newEngine) {
        auto* window = new vak::ReportPreviewWindow(document, QStringLiteral("Vaktavle3"));
        window->showModeless();
    } else if (preview) {
        preview->setToolBarVisible(true);
        preview->showReport(document);
    } else {
        auto form = std::make_unique<TfrmReportPreview>();
        form->frPreview1->showReport(document);
        form->ShowModal();
    }
}

vak::ReportDocument TVakDataModule::PrepareReport(vak::DataSet* first, bool newEngine) {
    vak::Report& engine = ReportEngine(newEngine);
    ResultSetNames names;
    if (first) {
        names.rename(first, vak::Report::LinkName(1));
        engine.setDataSet(1, first);
    }
    return engine.prepare();
}
