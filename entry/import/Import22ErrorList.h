#pragma once
// The wizard's error list: texts of rows that could not be read or converted, and lines whose locality
// number is unknown. Such a number is a link (blue on white) that asks for a locality; once one is
// chosen the new number stands there in green.
#include <QList>
#include <QString>
#include <QTextBrowser>

class TImport22ErrorList : public QTextBrowser {
    Q_OBJECT
public:
    explicit TImport22ErrorList(QWidget* parent = nullptr);

    void Clear();
    void AddText(const QString& text);
    // A staged line with an unknown locality number standing at [numberStart, numberStart + length).
    void AddUnknownLocality(qint64 recId, const QString& line, int numberStart, int numberLength);
    // The row's number was corrected.
    void SetCorrected(qint64 recId, const QString& number);

    int Count() const { return int(m_entries.size()); }
    // The list as plain text, one entry per line.
    QString PlainText() const;
    // Record ids of the unknown-locality entries not corrected yet.
    QList<qint64> OpenLinks() const;

signals:
    void localityClicked(qint64 recId);

private:
    struct Entry {
        QString text;
        qint64 recId = 0; // 0: a plain text
        int start = -1;
        int length = 0;
        QString corrected;
    };
    void render();
    static QString entryText(const Entry& entry);
    static QString entryHtml(const Entry& entry);

    QList<Entry> m_entries;
};
