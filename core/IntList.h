#pragma once
// An ordered list of 32-bit integers that callers join into SQL IN lists.
#include <QList>
#include <QString>

class TIntlist {
public:
    // Appends the value and returns its position; with unique set, a value already in the list
    // gives its existing position and nothing is appended.
    int Add(int value, bool unique = false);
    int IndexOf(int value) const { return static_cast<int>(m_items.indexOf(value)); }
    int Items(int index) const { return m_items.at(index); }
    int Count() const { return static_cast<int>(m_items.size()); }
    void Clear() { m_items.clear(); }
    // The values in list order as decimal numbers joined by "," ("" for an empty list).
    QString CommaText() const;

private:
    QList<int> m_items;
};
