/*
 * Appends one entry per event to a settings file, keyed by the clock's time in the key form, and
 * adds a running number inside one Update until the key is free.
 */
#include "platform/settings/LogFile.h"

#include "platform/settings/IniFile.h"

namespace vak {

LogFile::LogFile(const QString& fileName, Clock clock, KeyFormat keyFormat)
    : m_fileName(fileName), m_clock(clock ? std::move(clock) : Clock(&QDateTime::currentDateTime)),
      m_keyFormat(keyFormat ? std::move(keyFormat) : KeyFormat(&LogFile::TimeStamp)) {}

void LogFile::WriteEvent(const QString& event, const QString& text) {
    const QString stamp = m_keyFormat(m_clock());
    IniFile(m_fileName).Update([&](IniFile::Batch& log) {
        QString key = stamp;
        // Example: when the stamp and " (2)" are both taken, the loop tries " (3)" and writes
        // there.
        for (int number = 2; log.ValueExists(event, key); ++number)
            key = stamp + QStringLiteral(" (%1)").arg(number);
        log.WriteString(event, key, text);
    });
}

QString LogFile::TimeStamp(const QDateTime& time) {
    return time.toLocalTime().toString(QStringLiteral("yyyyMMddHHmmsszzz"));
}

} // namespace vak
