#include "core/IntList.h"

#include <QStringList>

// With unique set, the lookup is a linear IndexOf search, so a unique Add takes time in proportion
// to the list's length.
int TIntlist::Add(int value, bool unique) {
    if (unique) {
        const int existing = IndexOf(value);
        if (existing >= 0)
            return existing;
    }
    m_items.append(value);
    // The new last position: adding to a list of two values returns 2.
    return Count() - 1;
}

QString TIntlist::CommaText() const {
    QStringList texts;
    texts.reserve(m_items.size());
    for (int value : m_items)
        texts << QString::number(value);
    return texts.join(QLatin1Char(','));
}
