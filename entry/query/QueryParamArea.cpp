/*
 * Builds one control per parameter of a stored query on the scroll area's box and reads their
 * values back by parameter name. Build clears the previous query's children and creates each
 * control with CreateControl, then adds its label and, when the row names a lookup table and
 * field, a lookup button. Each control carries its data type in a dynamic property, and that
 * property is what tells parameter controls apart from labels and buttons. Each lookup button's
 * record lives in m_lookups, keyed by the button, until RemoveControls deletes the button.
 */
#include "entry/query/QueryParamArea.h"

#include "core/datamodule/DataModuleHelpers.h"
#include "platform/db/StorageValue.h"
#include "platform/ui/DateEdit.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Only children with this property count as parameter controls in Control(), so a label or lookup
// button whose name matches is never returned.
const char* const kKindProperty = "paramKind";
const QColor kSilver(0xC0, 0xC0, 0xC0);

// Ignores spaces and letter case; any other text, including an empty one, counts as false.
bool isTrueText(const QString& text) {
    const QString t = text.trimmed().toUpper();
    return t == QLatin1String("TRUE") || t == QLatin1String("T") || t == QLatin1String("1") ||
           t == QLatin1String("JA") || t == QLatin1String("YES") || t == QLatin1String("Y");
}

// FUNC 1 takes the first trip and any other value the last; a missing (invalid) trip date gives
// year 0.
int startYear(int func, const QDate& firstTrip, const QDate& lastTrip) {
    const QDate& date = func == 1 ? firstTrip : lastTrip;
    return date.isValid() ? date.year() : 0;
}

// Sets the base, window and button roles so that edit boxes, pickers and check boxes all show the
// silver background.
void paintSilver(QWidget* control) {
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, kSilver);
    palette.setColor(QPalette::Window, kSilver);
    palette.setColor(QPalette::Button, kSilver);
    control->setPalette(palette);
    control->setAutoFillBackground(true);
}

} // namespace

// The box is not resizable with the viewport, so the size that Build gives it sets the scroll
// range.
TQueryParamArea::TQueryParamArea(QWidget* parent) : QScrollArea(parent) {
    setObjectName(QStringLiteral("ScrollBox1"));
    m_box = new QWidget;
    m_box->setObjectName(QStringLiteral("_ParamBox"));
    m_box->resize(400, 200);
    setWidget(m_box);
    setWidgetResizable(false);
    setFrameShape(QFrame::NoFrame);
}

TQueryParamArea::~TQueryParamArea() = default;

// Deletes the box's direct children, keeping those whose name starts with '_'. A lookup button's
// record is erased before the button is deleted, so m_lookups never keeps a key to a deleted
// button.
void TQueryParamArea::RemoveControls() {
    const QList<QWidget*> children = m_box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly);
    for (qsizetype i = children.size() - 1; i >= 0; --i) {
        QWidget* child = children.at(i);
        if (child->objectName().startsWith(QLatin1Char('_')))
            continue;
        if (auto* button = qobject_cast<QToolButton*>(child))
            m_lookups.erase(button);
        delete child;
    }
}

void TQueryParamArea::Build(const QList<TStoredQueryParam>& params, const QDate& firstTrip, const QDate& lastTrip,
                            const QDate& today) {
    // Hidden while the children are replaced, shown again once the box has its new size.
    setVisible(false);
    RemoveControls();
    // The "no parameters" label has no '_' prefix, so the next Build removes it.
    if (params.isEmpty()) {
        auto* none = new QLabel(QStringLiteral("- Denne søgning har ingen parametre -"), m_box);
        none->setObjectName(QStringLiteral("NoParams"));
        QFont bold = none->font();
        bold.setBold(true);
        none->setFont(bold);
        none->adjustSize();
        none->move(10, 10);
        none->show();
    }
    for (const TStoredQueryParam& param : params) {
        QWidget* control = CreateControl(param, firstTrip, lastTrip, today);
        // A parameter of an unknown data type gets no control, label or lookup button.
        if (!control)
            continue;
        AddLabel(control, param.ParamCaption);
        if (!param.ParamLookup.isEmpty() && !param.ParamLookupField.isEmpty())
            AddLookupButton(control, param);
    }
    // The box spans the children plus a 20 px margin and is at least 29 x 29. For example,
    // children reaching x 299 and y 149 give a 319 x 169 box.
    const QRect used = m_box->childrenRect().united(QRect(0, 0, 10, 10));
    m_box->resize(used.right() + 20, used.bottom() + 20);
    setVisible(true);
}

QWidget* TQueryParamArea::CreateControl(const TStoredQueryParam& param, const QDate& firstTrip, const QDate& lastTrip,
                                        const QDate& today) {
    const bool hasDefault = !param.ParamDefault.isEmpty();
    QWidget* control = nullptr;
    switch (param.ParamDataType) {
    case pdtInteger: {
        auto* spin = new QSpinBox(m_box);
        spin->setRange(-RangeLimit, RangeLimit);
        // The default text wins; otherwise FUNC 1 or 2 gives the trip's year, and anything else
        // gives 0. A default that is not a number, such as "abc", also gives 0.
        spin->setValue(hasDefault                             ? param.ParamDefault.trimmed().toInt()
                       : (param.FUNC == 1 || param.FUNC == 2) ? startYear(param.FUNC, firstTrip, lastTrip)
                                                              : 0);
        control = spin;
        break;
    }
    case pdtString: {
        auto* edit = new QLineEdit(m_box);
        if (hasDefault)
            edit->setText(param.ParamDefault);
        else if (param.FUNC == 1 || param.FUNC == 2)
            edit->setText(QString::number(startYear(param.FUNC, firstTrip, lastTrip)));
        control = edit;
        break;
    }
    case pdtDate: {
        auto* picker = new vak::DateEdit(m_box);
        picker->setCalendarPopup(true);
        // A default that parseDate cannot read, and a FUNC trip date that is invalid, both end on
        // today.
        QDate start = today;
        if (hasDefault)
            start = vak::StorageValue::parseDate(param.ParamDefault);
        else if (param.FUNC == 1 && firstTrip.isValid())
            start = firstTrip;
        else if (param.FUNC == 2 && lastTrip.isValid())
            start = lastTrip;
        picker->setDate(start.isValid() ? start : today);
        control = picker;
        break;
    }
    case pdtBoolean: {
        auto* box = new QCheckBox(m_box);
        box->setChecked(hasDefault && isTrueText(param.ParamDefault));
        control = box;
        break;
    }
    case pdtRadio: {
        auto* radio = new QRadioButton(m_box);
        radio->setChecked(hasDefault && isTrueText(param.ParamDefault));
        control = radio;
        break;
    }
    default:
        return nullptr;
    }
    control->setObjectName(param.ParamName);
    control->setProperty(kKindProperty, param.ParamDataType);
    control->setToolTip(param.ParamDescription);
    // The width from the row is raised to at least 16 px; the height always comes from the
    // control's size hint.
    control->setGeometry(param.ControlLeft, param.ControlTop, qMax(param.ControlWidth, 16),
                         control->sizeHint().height());
    // A silver background marks a parameter that is not required.
    if (!param.ParamRequired)
        paintSilver(control);
    control->show();
    return control;
}

void TQueryParamArea::AddLabel(QWidget* control, const QString& caption) {
    // The '&' makes the caption's first letter the shortcut that focuses the buddy control. The
    // label sits right-aligned 5 px left of the control and is centred on it vertically.
    auto* label = new QLabel(QStringLiteral("&") + caption, m_box);
    label->setObjectName(QStringLiteral("Label") + control->objectName());
    label->setBuddy(control);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->adjustSize();
    const QRect r = control->geometry();
    label->move(r.left() - 5 - label->width(), r.top() + (r.height() - label->height()) / 2);
    label->show();
}

void TQueryParamArea::AddLookupButton(QWidget* control, const TStoredQueryParam& param) {
    auto* button = new QToolButton(m_box);
    button->setObjectName(QStringLiteral("Lookup") + control->objectName());
    button->setText(QStringLiteral("..."));
    button->setToolTip(QStringLiteral("Vælg..."));
    button->setFocusPolicy(Qt::NoFocus);
    const QRect r = control->geometry();
    // The button is square, as high as the control, and placed 5 px to the right of it.
    button->setGeometry(r.right() + 1 + 5, r.top(), r.height(), r.height());
    // The map owns the record, and the lambda keeps only a raw pointer to it. That pointer is
    // valid while the button's entry stays in m_lookups, which RemoveControls erases together with
    // the button.
    auto rec = std::make_unique<TLookupRec>(TLookupRec{param.ParamLookup, param.ParamLookupField, control});
    const TLookupRec* recPtr = rec.get();
    m_lookups.emplace(button, std::move(rec));
    connect(button, &QToolButton::clicked, this, [this, recPtr] { emit lookupRequested(*recPtr); });
    button->show();
}

// Names are compared without letter case; with duplicate names the first child found is returned.
QWidget* TQueryParamArea::Control(const QString& name) const {
    if (name.isEmpty())
        return nullptr;
    for (QWidget* child : m_box->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (child->property(kKindProperty).isValid() && child->objectName().compare(name, Qt::CaseInsensitive) == 0)
            return child;
    return nullptr;
}

QToolButton* TQueryParamArea::LookupButtonFor(const QWidget* control) const {
    // A linear scan of the lookup records; a null control always gives null.
    for (const auto& [button, rec] : m_lookups)
        if (control && rec->Control == control)
            return button;
    return nullptr;
}

const TLookupRec* TQueryParamArea::LookupRecOf(const QToolButton* button) const {
    // The cast is only needed to look up the key; the button is not changed.
    const auto it = m_lookups.find(const_cast<QToolButton*>(button));
    return it == m_lookups.end() ? nullptr : it->second.get();
}

int TQueryParamArea::ControlKind(const QString& name) const {
    const QWidget* control = Control(name);
    return control ? control->property(kKindProperty).toInt() : 0;
}

QString TQueryParamArea::ControlText(const QString& name) const {
    QWidget* control = Control(name);
    if (auto* edit = qobject_cast<QLineEdit*>(control))
        return edit->text();
    if (auto* spin = qobject_cast<QSpinBox*>(control))
        return QString::number(spin->value());
    // A date picker's text uses the short date format; check boxes and radio buttons fall through
    // to an empty text.
    if (auto* picker = qobject_cast<QDateEdit*>(control))
        return picker->date().toString(ShortDateFormat());
    return {};
}

QString TQueryParamArea::ParamValue(const QString& name) const {
    QWidget* control = Control(name);
    if (auto* box = qobject_cast<QCheckBox*>(control))
        return box->isChecked() ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
    // An unchecked radio button gives an empty value. A checked one gives its buddy label's text,
    // which includes the '&' that AddLabel put in front of the caption.
    if (auto* radio = qobject_cast<QRadioButton*>(control)) {
        if (!radio->isChecked())
            return {};
        for (const QLabel* label : m_box->findChildren<QLabel*>(Qt::FindDirectChildrenOnly))
            if (label->buddy() == radio)
                return label->text();
        return {};
    }
    return ControlText(name);
}

int TQueryParamArea::IntegerValue(const QString& name) const {
    const auto* spin = qobject_cast<QSpinBox*>(Control(name));
    // A control that is not a spin edit is read from its text; text that is not a number gives 0.
    return spin ? spin->value() : ControlText(name).trimmed().toInt();
}

QDate TQueryParamArea::DateValue(const QString& name) const {
    if (const auto* picker = qobject_cast<QDateEdit*>(Control(name)))
        return picker->date();
    // A control that is not a date picker has its text parsed as a date.
    return vak::StorageValue::parseDate(ControlText(name));
}

bool TQueryParamArea::Checked(const QString& name) const {
    const auto* button = qobject_cast<QAbstractButton*>(Control(name));
    // Only check boxes and radio buttons can be checked; every other control, and an unknown name,
    // gives false.
    return button && button->isCheckable() && button->isChecked();
}

// Only edit boxes take the text; for any other kind of control, or an unknown name, nothing
// happens.
void TQueryParamArea::SetText(const QString& name, const QString& text) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(name)))
        edit->setText(text);
}
