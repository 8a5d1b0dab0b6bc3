// Log events in settings-file form, keyed by the millisecond time stamp.
#include "platform/settings/LogFile.h"
#include "platform/settings/IniFile.h"
#include "tests/support/TestSupport.h"

#include <gtest/gtest.h>

namespace {

TEST(LogFile, TimeStampIsZeroPaddedWithoutSeparators) {
    const QDateTime t(QDate(2024, 3, 5), QTime(7, 8, 9, 45));
    EXPECT_EQ(vak::LogFile::TimeStamp(t), QStringLiteral("20240305070809045"));
}

TEST(LogFile, SameEventInOneMillisecondSharesTheKey) {
    vaktest::ScratchDir dir;
    const QString path = dir.file(QStringLiteral("Vaktavle3.log"));
    QDateTime now(QDate(2024, 3, 5), QTime(23, 59, 59, 998));
    vak::LogFile log(path, [&now] { return now; });

    log.WriteEvent(QStringLiteral("DB_UPGRADE"), QStringLiteral("first"));
    log.WriteEvent(QStringLiteral("DB_UPGRADE"), QStringLiteral("3.1.3.07"));
    log.WriteEvent(QStringLiteral("DB_UPGRADE ADF"), QStringLiteral("other event"));
    now = now.addMSecs(1);
    log.WriteEvent(QStringLiteral("DB_UPGRADE"), QStringLiteral("next millisecond"));

    const vak::IniFile ini(path);
    const QList<QPair<QString, QString>> expected{
        {QStringLiteral("20240305235959998"), QStringLiteral("3.1.3.07")},
        {QStringLiteral("20240305235959999"), QStringLiteral("next millisecond")}};
    EXPECT_EQ(ini.ReadSectionValues(QStringLiteral("DB_UPGRADE")), expected);
    EXPECT_EQ(
        ini.ReadString(QStringLiteral("DB_UPGRADE ADF"), QStringLiteral("20240305235959998"), QString()),
        QStringLiteral("other event"));
}

} // namespace
