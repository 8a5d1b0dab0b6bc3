/*
 * Creates the range widgets shared by the upload and download windows, ties each lookup button to
 * its edit, and reads a range edit as an integer.
 */
#include "core/RangeCriteria.h"

#include "core/VakError.h"
#include "platform/ui/DateEdit.h"
#include "platform/ui/GradientButton.h"

#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>

RangeCriteria RangeCriteria::build(QWidget* parent, const QString& lastSpecies, const RangeLookupFunction& lookup) {
    RangeCriteria c;
    const auto dateEdit = [parent] {
        auto* edit = new vak::DateEdit(parent);
        edit->setCalendarPopup(true);
        return edit;
    };
    // Each button keeps its own edit, table and key field; a click offers the edit's current text
    // to the lookup and writes the value back only when the lookup returns true.
    const auto lookupButton = [parent, lookup](QLineEdit* edit, const QString& table, const QString& key) {
        auto* button = new vak::GradientButton(QStringLiteral("..."), parent);
        button->setFixedWidth(30);
        button->setEnabled(static_cast<bool>(lookup));
        QObject::connect(button, &QPushButton::clicked, parent, [=] {
            QString value = edit->text();
            // The owner handed to the lookup is the top-level window of parent, not parent itself.
            if (lookup && lookup(parent->window(), table, key, value))
                edit->setText(value);
        });
        return button;
    };
    c.DateTimePicker1 = dateEdit();
    c.DateTimePicker2 = dateEdit();
    c.eLok1 = new QLineEdit(QStringLiteral("000000"), parent);
    c.eLok2 = new QLineEdit(QStringLiteral("999999"), parent);
    c.eArt1 = new QLineEdit(QStringLiteral("00000"), parent);
    c.eArt2 = new QLineEdit(lastSpecies, parent);
    c.btnLok1 = lookupButton(c.eLok1, QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"));
    c.btnLok2 = lookupButton(c.eLok2, QStringLiteral("LOKALITETDATA"), QStringLiteral("LOKNR"));
    c.btnArt1 = lookupButton(c.eArt1, QStringLiteral("ARTDATA"), QStringLiteral("ARTNR"));
    c.btnArt2 = lookupButton(c.eArt2, QStringLiteral("ARTDATA"), QStringLiteral("ARTNR"));

    // The layout is created without a parent, so the caller must install it, while the widgets
    // already belong to parent.
    c.layout = new QGridLayout;
    // Columns are 0 label, 1 lower bound, 2 its button, 3 the dash, 4 upper bound and 5 its
    // button; the period row leaves columns 2 and 5 empty.
    const auto addRow = [&](int row, const QString& label, QWidget* a, QWidget* aButton, QWidget* b, QWidget* bButton) {
        c.layout->addWidget(new QLabel(label, parent), row, 0);
        c.layout->addWidget(a, row, 1);
        if (aButton)
            c.layout->addWidget(aButton, row, 2);
        c.layout->addWidget(new QLabel(QStringLiteral("-"), parent), row, 3);
        c.layout->addWidget(b, row, 4);
        if (bButton)
            c.layout->addWidget(bButton, row, 5);
    };
    addRow(0, QStringLiteral("Periode"), c.DateTimePicker1, nullptr, c.DateTimePicker2, nullptr);
    addRow(1, QStringLiteral("Lokaliteter"), c.eLok1, c.btnLok1, c.eLok2, c.btnLok2);
    addRow(2, QStringLiteral("Arter"), c.eArt1, c.btnArt1, c.eArt2, c.btnArt2);
    return c;
}

int RangeNumber(const QLineEdit* edit) {
    bool ok = false;
    // Blanks around the number are allowed and leading zeros read as usual, so the default
    // "000000" gives 0; the error quotes the untrimmed text.
    const int value = edit->text().trimmed().toInt(&ok);
    if (!ok)
        throw EVakError(QStringLiteral("'%1' er ikke et gyldigt tal").arg(edit->text()));
    return value;
}
