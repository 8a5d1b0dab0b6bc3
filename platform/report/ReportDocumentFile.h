#pragma once
// A filled report kept as a file ("*.vrp", an XML document of our own): paper, pages, items and
// outline, so that a report saved from the preview can be shown and printed again without its data.
#include "platform/report/ReportDocument.h"

#include <QByteArray>

namespace vak {

class ReportDocumentFile {
public:
    static constexpr int FormatVersion = 1;
    static QString Extension() { return QStringLiteral(".vrp"); }
    // The file-chooser filter of saved reports.
    static QString Filter() { return QStringLiteral("Gemte rapporter (*.vrp)"); }

    // Throws ReportError when the file is missing, no saved report, damaged or of a newer format.
    static ReportDocument load(const QString& path);
    static ReportDocument fromXml(const QByteArray& xml, const QString& pathForMessages);
    // Throws ReportError when the file cannot be written; nothing half-written is left.
    static void save(const ReportDocument& document, const QString& path);
    static QByteArray toXml(const ReportDocument& document);
};

} // namespace vak
