#pragma once
// Colours SQL in the stored-query editors: key words, strings, comments, parameters and the
// markup of stored queries (optional segments, bracketed names, code prefixes).
#include <QSyntaxHighlighter>

namespace vak {

class SqlHighlighter : public QSyntaxHighlighter {
    Q_OBJECT
public:
    explicit SqlHighlighter(QTextDocument* document);

protected:
    void highlightBlock(const QString& text) override;
};

} // namespace vak
