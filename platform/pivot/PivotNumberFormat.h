#pragma once
// Measure values as text by a number format: "0" digits, "#" optional digits, "," thousands
// grouping, "." the decimal point ("#0", "#,##0", "0.00"); Danish separators in the text.
#include <QString>

namespace vak {

QString FormatPivotNumber(double value, const QString& format);

} // namespace vak
