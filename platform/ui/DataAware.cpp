/*
 * Tags widgets with two dynamic properties and finds them again. markDataAware writes a flag and a
 * kind name, and dataAwareControl walks up the parents to the nearest flagged widget.
 * dataAwareKind maps the stored name back to the enum through the same table.
 */
#include "platform/ui/DataAware.h"

#include <QVariant>
#include <QWidget>

namespace vak {

namespace {

const char* const AwareProperty = "vakDataAware";
const char* const KindProperty = "vakDataAwareKind";

struct KindName {
    DataAwareKind kind;
    const char* name;
};
const KindName kindNames[] = {{DataAwareKind::Edit, "edit"},         {DataAwareKind::Memo, "memo"},
                              {DataAwareKind::CheckBox, "checkbox"}, {DataAwareKind::ComboBox, "combobox"},
                              {DataAwareKind::Grid, "grid"},         {DataAwareKind::Text, "text"}};

} // namespace

void markDataAware(QWidget* widget, DataAwareKind kind) {
    // None sets the flag to false and, having no table entry, leaves the kind property unset.
    widget->setProperty(AwareProperty, kind != DataAwareKind::None);
    for (const KindName& k : kindNames)
        if (k.kind == kind)
            widget->setProperty(KindProperty, QString::fromLatin1(k.name));
}

QWidget* dataAwareControl(const QWidget* widget) {
    // The walk stops at a window, so from inside a dialog no control of the dialog's parent window
    // is found.
    for (const QWidget* w = widget; w; w = w->isWindow() ? nullptr : w->parentWidget())
        if (w->property(AwareProperty).toBool())
            return const_cast<QWidget*>(w);
    return nullptr;
}

DataAwareKind dataAwareKind(const QWidget* widget) {
    const QWidget* control = dataAwareControl(widget);
    if (!control)
        return DataAwareKind::None;
    const QString name = control->property(KindProperty).toString();
    for (const KindName& k : kindNames)
        if (name == QLatin1String(k.name))
            return k.kind;
    // A missing or unknown name gives None.
    return DataAwareKind::None;
}

bool isDataAwareEditOrGrid(const QWidget* widget) {
    const DataAwareKind kind = dataAwareKind(widget);
    // Memo, CheckBox and Text controls give false, as do plain widgets.
    return kind == DataAwareKind::Edit || kind == DataAwareKind::ComboBox || kind == DataAwareKind::Grid;
}

} // namespace vak
