/*
 * A fixed-size calendar dialog with Danish names, Monday-first weeks and ISO week numbers. It
 * opens on the date Prompts reports as now. OK, activating a day and Afslut each only set the
 * modal result. SelectedDate reads the calendar directly, so the caller reads it after the modal
 * show and before freeing the dialog.
 */
#include "entry/dialogs/VakDateDialogU.h"

#include "platform/ui/DefaultButton.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/Prompts.h"

#include <QCalendarWidget>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QVBoxLayout>

TVakDateDialog::TVakDateDialog(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("VakDateDialog"));
    setCaption(QStringLiteral("Vælg dato:"));
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint);

    Calendar = new QCalendarWidget(this);
    Calendar->setLocale(QLocale(QLocale::Danish, QLocale::Denmark));
    Calendar->setFirstDayOfWeek(Qt::Monday);
    Calendar->setVerticalHeaderFormat(QCalendarWidget::ISOWeekNumbers);
    Calendar->setGridVisible(false);
    // The month on a button face; days of the neighbouring months in the shadow colour.
    QPalette palette = Calendar->palette();
    palette.setColor(QPalette::Base, palette.color(QPalette::Button));
    palette.setColor(QPalette::Disabled, QPalette::Text, palette.color(QPalette::Dark));
    Calendar->setPalette(palette);
    // Today is taken from Prompts's now and not from the system clock directly.
    Calendar->setSelectedDate(vak::Prompts::instance().now().date());

    BtnOK = new vak::GradientButton(QStringLiteral("OK"), this);
    vak::SetDefaultButton(this, BtnOK);
    BtnAfslut = new vak::GradientButton(QStringLiteral("Afslut"), this);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(BtnOK);
    buttons->addWidget(BtnAfslut);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(8, 8, 8, 8);
    layout->addWidget(Calendar);
    layout->addLayout(buttons);
    // The window takes the size its layout asks for and cannot be resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    connect(BtnOK, &QPushButton::clicked, this, [this] { setModalResult(vak::mrOk); });
    connect(BtnAfslut, &QPushButton::clicked, this, [this] { setModalResult(vak::mrCancel); });
    // QCalendarWidget emits activated on a double-click or Enter on a day. Routing this through OK
    // gives the same result as pressing the button.
    connect(Calendar, &QCalendarWidget::activated, this, [this] { BtnOK->click(); });
}

QDate TVakDateDialog::SelectedDate() const {
    return Calendar->selectedDate();
}

void TVakDateDialog::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        // Esc gives the cancel result through Afslut.
        BtnAfslut->click();
        return;
    }
    vak::Form::keyPressEvent(event);
}
