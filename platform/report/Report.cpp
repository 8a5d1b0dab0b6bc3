/*
 * Keeps a report layout with its file name, datasets by upper-cased name, and variables, and
 * passes them to ReportRenderer when prepare is called. Datasets are held as QPointer, so a
 * deleted dataset reads back as null and prepare leaves it out.
 */
#include "platform/report/Report.h"

#include "platform/db/DataSet.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportLayoutFile.h"
#include "platform/report/ReportRenderer.h"

namespace vak {

QString Report::LinkName(int link) {
    // Link 1, and any number below it, maps to the bare name; link 2 gives "VakResultSet2".
    return link <= 1 ? QStringLiteral("VakResultSet") : QStringLiteral("VakResultSet%1").arg(link);
}

Report::Report(QObject* parent) : QObject(parent) {}

void Report::loadFromFile(const QString& path) {
    // The path is stored only after load returns, so a failing load leaves both the layout and the
    // file name unchanged.
    m_layout = ReportLayoutFile::load(path);
    m_fileName = path;
}

void Report::saveToFile(const QString& path) {
    const QString target = path.isEmpty() ? m_fileName : path;
    if (target.isEmpty())
        throw ReportError(QStringLiteral("Rapportlayoutet har intet filnavn og kan ikke gemmes."));
    ReportLayoutFile::save(m_layout, target);
    m_fileName = target;
}

void Report::setDataSet(const QString& name, DataSet* dataSet) {
    if (dataSet)
        m_dataSets.insert(name.toUpper(), dataSet);
    else
        m_dataSets.remove(name.toUpper());
}

DataSet* Report::dataSet(const QString& name) const {
    return m_dataSets.value(name.toUpper());
}

QStringList Report::dataSetNames() const {
    QStringList names;
    // Only the three link names are listed, and only when bound; datasets set under other names do
    // not appear.
    for (int link = 1; link <= 3; ++link)
        if (dataSet(LinkName(link)))
            names << LinkName(link);
    return names;
}

void Report::setVariable(const QString& name, const QString& value) {
    m_variables.insert(name.toUpper(), value);
}

ReportDocument Report::prepare() const {
    QHash<QString, DataSet*> dataSets;
    for (auto it = m_dataSets.cbegin(); it != m_dataSets.cend(); ++it)
        if (it.value())
            dataSets.insert(it.key(), it.value());
    return ReportRenderer(m_layout, dataSets, m_variables).render();
}

} // namespace vak
