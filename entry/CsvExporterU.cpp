/*
 * Collects one semicolon-separated text line per exported record in Lines and writes them all out
 * at the end. ExportRecord runs the base class's step first. Before the first record it adds a
 * header of field names when FieldNamesInFirstLine is set, then it adds the record's line.
 * SaveToFile joins the lines with CRLF, encodes them in the system's local code page and writes
 * through QSaveFile, so a failed write leaves any earlier file in place.
 */
#include "entry/CsvExporterU.h"

#include "core/VakError.h"
#include "platform/db/DataSet.h"

#include <QDir>
#include <QSaveFile>
#include <QStringEncoder>

TCsvExporter::TCsvExporter() = default;
TCsvExporter::~TCsvExporter() = default;

void TCsvExporter::ExportRecord() {
    TExporter::ExportRecord();
    // An empty Lines marks the first record, so the header is added once, ahead of all data.
    if (FieldNamesInFirstLine && Lines.isEmpty()) {
        QString header;
        for (const vak::Field* field : DataSet->fields())
            header += field->fieldName() + QLatin1Char(';');
        Lines << header;
    }
    Lines << RecordLine();
}

QString TCsvExporter::RecordLine() const {
    QString line;
    for (const vak::Field* field : DataSet->fields()) {
        const QVariant value = field->value();
        if (IsNumberValue(*field, value)) {
            line += ValueText(*field, value);
        } else {
            // Quotes and separators inside a value would break the line apart.
            QString text = ValueText(*field, value);
            // For example, He said "hi"; ok becomes "He said 'hi'# ok". Both characters are
            // replaced, not escaped, so the original text cannot be restored from the file.
            text.replace(QLatin1Char('"'), QLatin1Char('\'')).replace(QLatin1Char(';'), QLatin1Char('#'));
            line += QLatin1Char('"') + text + QLatin1Char('"');
        }
        line += QLatin1Char(';');
    }
    return line;
}

// The second parameter is unused.
void TCsvExporter::SaveToFile(const QString& fileName, bool) {
    QString text;
    for (const QString& line : Lines)
        text += line + QStringLiteral("\r\n");
    QStringEncoder encoder(QStringEncoder::System);
    const QByteArray bytes = encoder.encode(text);
    QSaveFile file(fileName);
    // A failed open, a short write or a failed commit each raise EVakError. The message names the
    // file in native separators and gives QSaveFile's error text.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw EVakError(QStringLiteral("Filen %1 kan ikke skrives: %2")
                            .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}
