/*
 * Runs the prompt-and-find behind the search commands. search asks for a text and remembers it,
 * searchNext reuses the remembered text, and both go through find, which reports a miss in a
 * message.
 */
#include "entry/lookup/LookupSearch.h"

#include "platform/db/DataSet.h"
#include "platform/db/FindInDataSet.h"
#include "platform/ui/Prompts.h"

namespace vak {

void LookupSearch::search(DataSet& dataSet, const QString& fieldName) {
    QString answer;
    // A cancelled prompt or an empty answer leaves the remembered text as it was.
    if (!Prompts::instance().inputQuery(QStringLiteral("Vaktavle 3"), QStringLiteral("Søg efter:"), answer) ||
        answer.isEmpty())
        return;
    m_text = answer;
    find(dataSet, fieldName, true);
}

void LookupSearch::searchNext(DataSet& dataSet, const QString& fieldName) {
    if (!m_text.isEmpty())
        find(dataSet, fieldName, false);
}

void LookupSearch::find(DataSet& dataSet, const QString& fieldName, bool fromFirst) {
    if (fieldName.isEmpty() || !dataSet.isActive())
        return;
    if (!FindInDataSet(dataSet, fieldName, m_text, fromFirst, FindCaseInsensitive | FindContains))
        ShowMessage(m_text + QStringLiteral(" blev ikke fundet"));
}

} // namespace vak
