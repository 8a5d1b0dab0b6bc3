#pragma once
// Small shared routines of the data module unit.
#include <QString>
#include <QVariant>

class QWidget;

// The program's short date format: day, month and four-digit year joined by "-".
QString ShortDateFormat();

// Null or empty: empty text; integers: decimal; single floats: rounded integer; double floats: the
// Danish float text; dates: the short date text; strings: themselves; anything else: empty.
QString VariantToText(const QVariant& value);

// The text preceded by at most five pad characters up to `width`; a longer text is cut to `width`.
QString PadLeft(const QString& text, int width, QChar padChar);

bool IsPositiveValue(const QVariant& value); // not null and > 0
bool IsTrueValue(const QVariant& value);     // not null and true

// A double quote when the text holds one, otherwise empty.
QString InvalidNoteChar(const QString& text);

// The value, or "?" when it is null or an empty text.
QVariant NameOrQuestionMark(const QVariant& value);

// 3: the ordinary edition.
int GetEdition();
// What the main-window caption shows after "Vaktavlen 3 " for the edition (empty for the ordinary one).
QString GetEditionCaption();
