#pragma once
// The program's log in settings-file form: one line per event, the section is the event, the key the
// local time stamp of the write ("yyyymmddhhnnsszzz" unless another key form is given), the value the
// text. No entry replaces another: when the event already has an entry under the stamp (two writes
// within one stamp), the key gets a running number (" (2)", " (3)", ...).
#include <QDateTime>
#include <QString>

#include <functional>

namespace vak {

class LogFile {
public:
    using Clock = std::function<QDateTime()>;
    using KeyFormat = std::function<QString(const QDateTime&)>;

    // The clock defaults to the local current time, the key form to TimeStamp.
    explicit LogFile(const QString& fileName, Clock clock = {}, KeyFormat keyFormat = {});

    void WriteEvent(const QString& event, const QString& text);

    // Year, month, day, hours, minutes, seconds and milliseconds, zero-padded, no separators.
    static QString TimeStamp(const QDateTime& time);

private:
    QString m_fileName;
    Clock m_clock;
    KeyFormat m_keyFormat;
};

} // namespace vak
