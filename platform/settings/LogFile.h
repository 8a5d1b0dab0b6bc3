#pragma once
// The program's log in settings-file form: one line per event, the section is the event, the key the
// local time stamp of the write ("yyyymmddhhnnsszzz"), the value the text. Two writes of one event in
// the same millisecond share a key, so the second replaces the first.
#include <QDateTime>
#include <QString>

#include <functional>

namespace vak {

class LogFile {
public:
    using Clock = std::function<QDateTime()>;

    // The clock defaults to the local current time.
    explicit LogFile(const QString& fileName, Clock clock = {});

    void WriteEvent(const QString& event, const QString& text);

    // Year, month, day, hours, minutes, seconds and milliseconds, zero-padded, no separators.
    static QString TimeStamp(const QDateTime& time);

private:
    QString m_fileName;
    Clock m_clock;
};

} // namespace vak
