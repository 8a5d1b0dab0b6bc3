// Log events in settings-file form, keyed by the time stamp; no entry replaces another.
#include "platform/settings/LogFile.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(LogFile, TimeStampIsZeroPaddedWithoutSeparators) {
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(vak::LogFile::TimeStamp(t), QStringLiteral("20240305070809045"));
}

TEST(LogFile, EntriesOfOneEventInOneStampKeepEachOtherUnderNumberedKeys) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.log"));
    // The clock starts at 23:59:59.998, so one added millisecond gives a stamp ending in 999 on
    // the same day, and the first three writes all share the stamp ending in 998.
    QDateTime now(QDate(2024, 3, 5), QTime(23, 59, 59, 998));
    // The lambda captures now by reference, so moving now later in the test moves the log's clock
    // without building a new LogFile.
    vak::LogFile log(path, [&now] { return now; });

    log.WriteEvent(QStringLiteral("DB_UPGRADE"), QStringLiteral("first"));
    // This is the same section and the same stamp as the previous write, so the expected key is
    // the stamp with " (2)" added and the first value is kept.
    log.WriteEvent(QStringLiteral("DB_UPGRADE"), QStringLiteral("3.1.3.07"));
    // A different section with the same stamp gets the bare stamp, so the numbering counts only
    // within one section.
    log.WriteEvent(QStringLiteral("DB_UPGRADE ADF"), QStringLiteral("other event"));
    now = now.addMSecs(1);
    log.WriteEvent(QStringLiteral("DB_UPGRADE"), QStringLiteral("next millisecond"));

    const vak::IniFile ini(path);
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("20240305235959998"), QStringLiteral("first")},
        {QStringLiteral("20240305235959998 (2)"), QStringLiteral("3.1.3.07")},
        {QStringLiteral("20240305235959999"), QStringLiteral("next millisecond")}};
    // The expected list follows the order of writing, and the later millisecond takes its bare
    // stamp again.
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("DB_UPGRADE")), expected);
    EXPECT_EQ(ini.ReadString(QStringLiteral("DB_UPGRADE ADF"), QStringLiteral("20240305235959998"), QString()),
              QStringLiteral("other event"));
}

TEST(LogFile, AnotherKeyFormGivesTheKeysAndStillKeepsEveryEntry) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("_importfejl.log"));
    const QDateTime now(QDate(2024, 3, 5), QTime(14, 3, 22, 10));
    // The third argument replaces the key form. With "HH:mm:ss", all three writes fall in second
    // 14:03:22, so they are expected as the bare key, then " (2)", then " (3)".
    vak::LogFile log(
        path, [&now] { return now; }, [](const QDateTime& time) { return time.toString(QStringLiteral("HH:mm:ss")); });

    for (const char* text : {"one", "two", "three"})
        log.WriteEvent(QStringLiteral("obs.vak"), QString::fromLatin1(text));

    const QList<QPair<QString, QString>> expected{{QStringLiteral("14:03:22"), QStringLiteral("one")},
                                                  {QStringLiteral("14:03:22 (2)"), QStringLiteral("two")},
                                                  {QStringLiteral("14:03:22 (3)"), QStringLiteral("three")}};
    EXPECT_EQ(vak::IniFile(path).ReadSectionValues(QStringLiteral("obs.vak")), expected);
}

} // namespace
