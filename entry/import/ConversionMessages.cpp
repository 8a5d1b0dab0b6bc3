/*
 * Builds the user messages for approving when nothing waits for approval, and for a discard. The
 * wording is chosen from the counts of converted and staged rows.
 */
#include "entry/import/ConversionMessages.h"

QString ObservationCount(int observations) {
    // Singular only for exactly one; 0 gives "0 observationer".
    return observations == 1 ? QStringLiteral("1 observation") : QStringLiteral("%1 observationer").arg(observations);
}

QString NothingToApproveMessage(int unconverted) {
    QString text = QStringLiteral("Der er ingen konverterede observationer at godkende.");
    if (unconverted > 0)
        text += QStringLiteral(" ") + ObservationCount(unconverted) +
                QStringLiteral(" er endnu ikke konverteret. Gå [Tilbage] og konverter dem, eller fortryd "
                               "konverteringen.");
    return text;
}

QString DiscardedMessage(int unapproved, int unconverted, bool partApproved) {
    // When converted observations were deleted, the message speaks of them alone and leaves out
    // the unconverted count. Otherwise it says the conversion was undone, and names the staged
    // rows removed when there were any.
    if (unapproved > 0) {
        QString text = QStringLiteral("Observationerne er slettet!");
        if (partApproved)
            text += QStringLiteral("\rDe observationer fra filen, der allerede er godkendt, er bevaret.");
        return text;
    }
    QString text = QStringLiteral("Konverteringen er fortrudt");
    if (unconverted > 0)
        text += QStringLiteral(": ") + ObservationCount(unconverted) +
                QStringLiteral(", der ikke var konverteret, er fjernet");
    return text + QStringLiteral(". Der er ikke slettet observationer i databasen.");
}
