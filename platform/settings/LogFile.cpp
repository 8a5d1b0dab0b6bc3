#include "platform/settings/LogFile.h"

#include "platform/settings/IniFile.h"

namespace vak {

LogFile::LogFile(const QString& fileName, Clock clock)
    : m_fileName(fileName), m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)) {}

void LogFile::WriteEvent(const QString& event, const QString& text) {
    IniFile(m_fileName).WriteString(event, TimeStamp(m_clock()), text);
}

QString LogFile::TimeStamp(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

} // namespace vak
