#pragma once
// Dates and clock times as fixed-width digits, written by hand: QDate::toString and QTime::toString
// parse their format text on every call, which shows when whole tables are turned into text.
#include <QString>

class QDate;
class QTime;

namespace vak {

// dd-MM-yyyy and yyyy-MM-dd, the same text as Qt's formatter gives; an invalid date or a year outside
// 1-9999 goes through that formatter.
QString dayMonthYearText(const QDate& date);
QString yearMonthDayText(const QDate& date);
// hh:mm, or hh:mm:ss when the time has seconds; an invalid time gives an empty text.
QString clockText(const QTime& time);

} // namespace vak
