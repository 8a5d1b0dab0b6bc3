/*
 * Gives the window its object name and caption, both "TripRepForm".
 */
#include "core/TripRepFormU.h"

TTripRepForm::TTripRepForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("TripRepForm"));
    setCaption(QStringLiteral("TripRepForm"));
}
