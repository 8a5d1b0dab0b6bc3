/*
 * Turns a data set's rows into TRIM records and writes them to a file as fixed-width text lines.
 * LoadFromTable replaces the records, and SaveToFile writes whatever was loaded last.
 */
#include "surveys/pointcount/TrimData.h"

#include "core/VakError.h"
#include "platform/db/DataSet.h"
#include "platform/db/Field.h"
#include "platform/util/SafeSaveFile.h"

#include <QCoreApplication>

namespace {

QString rightAligned(qint64 value, int width) {
    // Padding with width spaces first means right(width) always returns exactly width characters:
    // 42 at width 6 gives "    42".
    const QString text = QString(width, QLatin1Char(' ')) + QString::number(value);
    return text.right(width);
}

} // namespace

QString TTrimFileRecord::TrimLine() const {
    // Weight and covariates are loaded but not put into the line, so every line is 33 characters.
    return rightAligned(SiteID, 10) + rightAligned(TimePointID, 6) + rightAligned(CountValue, 17);
}

void TTrimData::LoadFromTable(vak::DataSet& table) {
    // Earlier records are dropped, so an empty table leaves no records.
    m_records.clear();
    vak::Field* site = table.fieldByName(QStringLiteral("SiteID"));
    vak::Field* year = table.fieldByName(QStringLiteral("TimePointID"));
    vak::Field* count = table.fieldByName(QStringLiteral("CountValue"));
    vak::Field* weight = table.fieldByName(QStringLiteral("WeightValue"));
    vak::Field* covariate1 = table.fieldByName(QStringLiteral("Covariate1Category"));
    vak::Field* covariate2 = table.fieldByName(QStringLiteral("Covariate2Category"));
    for (table.first(); !table.eof(); table.next()) {
        TTrimFileRecord record;
        record.SetSiteID(site->asInteger());
        record.SetTimePointID(year->asInteger());
        record.SetCountValue(count->asInteger());
        record.SetWeightValue(weight->asFloat());
        record.SetCovariate1Category(covariate1->asInteger());
        record.SetCovariate2Category(covariate2->asInteger());
        m_records.append(record);
    }
}

void TTrimData::SaveToFile(const QString& fileName) const {
    const QString path =
        fileName.isEmpty() ? QCoreApplication::applicationFilePath() + QStringLiteral(".trm") : fileName;
    QByteArray text;
    for (const auto& record : m_records)
        text += record.TrimLine().toLatin1() + "\r\n";
    vak::SafeSaveFile file(path);
    // A short write counts as a failure. Without commit the target file is not replaced, and the
    // raised message names the path and the file's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size() || !file.commit())
        throw EVakError(QStringLiteral("Filen \"%1\" kan ikke oprettes. %2").arg(path, file.errorString()));
}
