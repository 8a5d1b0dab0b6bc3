#pragma once
// The layout file: an XML document of our own under the names the program uses ("<name>.fr3",
// "<name>.frf"). A file in any other format is refused with a message for the user.
#include "platform/report/ReportLayout.h"

#include <QByteArray>

namespace vak {

class ReportLayoutFile {
public:
    // Throws ReportError when the file is missing, foreign, damaged or of a newer format.
    static ReportLayout load(const QString& path);
    static ReportLayout fromXml(const QByteArray& xml, const QString& pathForMessages);
    // Throws ReportError when the file cannot be written.
    static void save(const ReportLayout& layout, const QString& path);
    static QByteArray toXml(const ReportLayout& layout);
};

} // namespace vak
