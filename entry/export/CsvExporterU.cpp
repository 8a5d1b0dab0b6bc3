/*
 * Collects each exported record as one ";"-separated text line in Lines, with an optional header
 * of field names before the first record. The base exporter drives ExportRecord once per row.
 * SaveToFile then encodes every line in the system encoding and writes them in chunks of about a
 * megabyte through SafeSaveFile, committing after the last chunk.
 */
#include "entry/export/CsvExporterU.h"

#include "core/VakError.h"
#include "platform/db/DataSet.h"
#include "platform/util/SafeSaveFile.h"

#include <QDir>
#include <QStringEncoder>

TCsvExporter::TCsvExporter() = default;
TCsvExporter::~TCsvExporter() = default;

void TCsvExporter::ExportRecord() {
    TExporter::ExportRecord();
    // Lines is still empty only on the first record, so the header comes once; like every line, it
    // ends with ';' after its last name.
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
    // Reserves from the previous line's length plus some slack, since consecutive rows tend to be
    // of similar size.
    line.reserve(Lines.isEmpty() ? 256 : Lines.last().size() + 32);
    for (const vak::Field* field : DataSet->fields()) {
        const QVariant value = field->value();
        if (IsNumberValue(*field, value)) {
            line += ValueText(*field, value);
        } else {
            line += QLatin1Char('"');
            // start marks where this value's text begins, so only it is scanned and not the
            // earlier fields or the opening quote.
            const qsizetype start = line.size();
            line += ValueText(*field, value);
            // Quotes and separators inside a value would break the line apart.
            for (QChar *c = line.data() + start, *end = line.data() + line.size(); c != end; ++c) {
                // E.g. the value He said "hi"; ok is written as "He said 'hi'# ok".
                if (*c == QLatin1Char('"'))
                    *c = QLatin1Char('\'');
                else if (*c == QLatin1Char(';'))
                    *c = QLatin1Char('#');
            }
            line += QLatin1Char('"');
        }
        line += QLatin1Char(';');
    }
    return line;
}

void TCsvExporter::SaveToFile(const QString& fileName, bool) {
    constexpr qsizetype ChunkBytes = 1 << 20;
    QStringEncoder encoder(QStringEncoder::System);
    vak::SafeSaveFile file(fileName);
    bool written = file.open(QIODevice::WriteOnly);
    // Encoded line by line into a buffer written in chunks, not as one text of the whole file.
    QByteArray chunk;
    chunk.reserve(ChunkBytes + 4096);
    const auto flush = [&] {
        // After the first failed open or write, written stays false and later chunks are not
        // written.
        written = written && file.write(chunk) == chunk.size();
        chunk.resize(0);
    };
    for (const QString& line : Lines) {
        const qsizetype at = chunk.size();
        // requiredSpace is the worst-case byte count; the two extra bytes hold CR LF, and the
        // resize below trims to the bytes actually written.
        chunk.resize(at + encoder.requiredSpace(line.size()) + 2);
        char* end = encoder.appendToBuffer(chunk.data() + at, line);
        *end++ = '\r';
        *end++ = '\n';
        chunk.resize(end - chunk.constData());
        if (chunk.size() >= ChunkBytes)
            flush();
    }
    flush();
    if (!written || !file.commit())
        throw EVakError(QStringLiteral("Filen %1 kan ikke skrives: %2")
                            .arg(QDir::toNativeSeparators(fileName), file.errorString()));
}
