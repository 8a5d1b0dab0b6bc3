#pragma once
// A combo box bound to a field, writing the chosen or typed text. Not editable (the default):
// a choice from the list writes at once and a text outside the list shows as no choice.
// Editable: typing puts the dataset in edit state and the text is written on Enter, when the
// focus leaves (a refused text keeps the focus) and when the dataset ends the edit from code.
#include "platform/ui/DataAwareControl.h"

#include <QComboBox>

namespace vak {

class DBComboBox : public DataAwareEditor<QComboBox> {
    Q_OBJECT
public:
    explicit DBComboBox(QWidget* parent = nullptr);

    void setItems(const QStringList& items);
    QStringList items() const;

    bool updateRecord() override;

signals:
    void refused(const QString& message);

protected:
    void focusOutEvent(QFocusEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void load() override;

private:
    bool write(const QString& text);
    void onActivated(int index);
    void onTextEdited();
};

} // namespace vak
