#pragma once
// The report engine: holds a layout (loaded from or saved to its file), the datasets the layout
// names ("VakResultSet", "VakResultSet2", "VakResultSet3") and variables, and fills the layout
// into a document for preview, print and PDF.
#include "platform/report/ReportDocument.h"
#include "platform/report/ReportLayout.h"

#include <QHash>
#include <QObject>
#include <QPointer>

namespace vak {

class DataSet;

class Report : public QObject {
    Q_OBJECT
public:
    // The names under which the layouts refer to the first, second and third dataset.
    static QString LinkName(int link);

    explicit Report(QObject* parent = nullptr);

    // Replaces the layout by the file's; throws ReportError (the layout held stays then).
    void loadFromFile(const QString& path);
    // Saves the layout; an empty path saves to the file it was loaded from.
    void saveToFile(const QString& path = {});
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& path) { m_fileName = path; }

    ReportLayout& layout() { return m_layout; }
    const ReportLayout& layout() const { return m_layout; }
    void setLayout(const ReportLayout& layout) { m_layout = layout; }

    // The layout's text object of that name; null when there is none.
    ReportText* findObject(const QString& name) { return m_layout.findText(name); }

    // Datasets by link (1 to 3) or by name; null unbinds.
    void setDataSet(int link, DataSet* dataSet) { setDataSet(LinkName(link), dataSet); }
    void setDataSet(const QString& name, DataSet* dataSet);
    DataSet* dataSet(const QString& name) const;
    QStringList dataSetNames() const;

    void setVariable(const QString& name, const QString& value);
    void clearVariables() { m_variables.clear(); }
    QHash<QString, QString> variables() const { return m_variables; }

    // Fills the layout from the datasets as they are now.
    ReportDocument prepare() const;

private:
    ReportLayout m_layout;
    QString m_fileName;
    QHash<QString, QPointer<DataSet>> m_dataSets; // by upper-cased name
    QHash<QString, QString> m_variables;
};

} // namespace vak
