#pragma once
// A check box bound to a field: a Boolean field is ticked when true; any other field when its
// text equals the checked value (default "True"). A click writes through the field's checks at
// once; a refused click shows the field's value again.
#include "platform/ui/DataAwareControl.h"

#include <QCheckBox>

namespace vak {

class DBCheckBox : public DataAwareControl<QCheckBox> {
    Q_OBJECT
public:
    explicit DBCheckBox(QWidget* parent = nullptr);

    // Texts written to a field that is not Boolean.
    void setValueChecked(const QString& text);
    QString valueChecked() const { return m_checkedText; }
    void setValueUnchecked(const QString& text);
    QString valueUnchecked() const { return m_uncheckedText; }

signals:
    void refused(const QString& message);

protected:
    void load() override;

private:
    void onClicked(bool checked);

    QString m_checkedText = QStringLiteral("True");
    QString m_uncheckedText = QStringLiteral("False");
};

} // namespace vak
