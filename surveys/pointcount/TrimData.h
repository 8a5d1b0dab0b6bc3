#pragma once
// Count series for the TRIM trend program: one record per site and year, written as a TRIM input file.
#include <QList>
#include <QString>

namespace vak {
class DataSet;
}

class TTrimFileRecord {
public:
    qint32 SiteID = 0;
    qint32 Covariate2Category = 0;
    qint32 TimePointID = 0;
    qint32 Covariate1Category = 0;
    qint32 CountValue = 0;
    double WeightValue = 0;

    void SetSiteID(qint32 value) { SiteID = value; }
    void SetCovariate2Category(qint32 value) { Covariate2Category = value; }
    void SetTimePointID(qint32 value) { TimePointID = value; }
    void SetCovariate1Category(qint32 value) { Covariate1Category = value; }
    void SetCountValue(qint32 value) { CountValue = value; }
    void SetWeightValue(double value) { WeightValue = value; }

    // The file line without its line end: site (10), year (6) and count (17), right-aligned; a longer
    // number keeps its rightmost digits.
    QString TrimLine() const;
};

class TTrimData {
public:
    const QList<TTrimFileRecord>& Records() const { return m_records; }
    int Count() const { return int(m_records.size()); }

    // One record per row of the table, in its current order.
    void LoadFromTable(vak::DataSet& table);
    // Writes every record as one CR LF ended line; the file is replaced whole or left as it was.
    // An empty name writes beside the program, "<program>.trm".
    void SaveToFile(const QString& fileName) const;

private:
    QList<TTrimFileRecord> m_records;
};
