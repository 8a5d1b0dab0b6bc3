#pragma once
// One column of a dataset: its definition, display properties, events and typed access to the
// value in the dataset's current row.
#include "platform/db/TableDef.h"

#include <QDate>
#include <QDateTime>
#include <QPointer>
#include <QString>
#include <QTime>
#include <QVariant>

#include <functional>

namespace vak {

class DataSet;

enum class FieldKind { Data, Calculated, Lookup };

class Field {
public:
    using Handler = std::function<void(Field&)>;
    // displayText: true for showing the value, false for the text an editor starts from.
    using GetTextHandler = std::function<QString(const Field&, bool displayText)>;
    using SetTextHandler = std::function<void(Field&, const QString& text)>;

    Field(const Field&) = delete;
    Field& operator=(const Field&) = delete;

    DataSet* dataSet() const { return m_dataSet; }
    QString fieldName() const { return m_name; }
    FieldType dataType() const { return m_type; }
    FieldKind kind() const { return m_kind; }
    bool isDataField() const { return m_kind == FieldKind::Data; }
    int index() const; // position among the dataset's fields (the column order)
    void setIndex(int position);

    int size() const { return m_size; }
    void setSize(int size) { m_size = size; }
    bool required() const { return m_required; }
    void setRequired(bool required);
    QString defaultExpression() const { return m_defaultExpression; }
    void setDefaultExpression(const QString& text) { m_defaultExpression = text; }
    QString displayLabel() const { return m_displayLabel.isEmpty() ? m_name : m_displayLabel; }
    void setDisplayLabel(const QString& label);
    QString displayName() const { return displayLabel(); }
    QString editMask() const { return m_editMask; }
    void setEditMask(const QString& mask) { m_editMask = mask; }
    bool visible() const { return m_visible; }
    void setVisible(bool visible);
    int tag() const { return m_tag; }
    void setTag(int tag) { m_tag = tag; }
    bool readOnly() const { return m_readOnly; }
    void setReadOnly(bool readOnly) { m_readOnly = readOnly; }
    int displayWidth() const;
    void setDisplayWidth(int width) { m_displayWidth = width; }
    // Boolean texts "true text;false text" (e.g. "Ja;Nej"); empty: "True"/"False".
    QString displayValues() const { return m_displayValues; }
    void setDisplayValues(const QString& values) { m_displayValues = values; }

    // Lookup fields: the value of resultField in the lookup dataset's row whose lookupKeyFields
    // equal this dataset's keyFields (lists separated by ";").
    QString keyFields() const { return m_keyFields; }
    DataSet* lookupDataSet() const;
    QString lookupKeyFields() const { return m_lookupKeyFields; }
    QString lookupResultField() const { return m_lookupResultField; }

    // The value in the current row (during a field check: the value being checked).
    QVariant value() const;
    // Sets the value: converts it, runs onValidate (which may throw to refuse it; the old value
    // stays), stores it and runs onChange. The dataset must be in edit or insert state.
    void setValue(const QVariant& value);
    // As setValue, without running onValidate.
    void setValueNoValidate(const QVariant& value);
    // The value the current row had before the pending edit.
    QVariant oldValue() const;
    bool isNull() const { return !value().isValid(); }
    void clear() { setValue(QVariant()); }

    QString asString() const;
    void setAsString(const QString& text);
    int asInteger() const;
    void setAsInteger(int value) { setValue(qint64(value)); }
    qint64 asLargeInt() const;
    void setAsLargeInt(qint64 value) { setValue(value); }
    double asFloat() const;
    void setAsFloat(double value) { setValue(value); }
    bool asBoolean() const;
    void setAsBoolean(bool value) { setValue(value); }
    QDate asDate() const;
    void setAsDate(const QDate& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
    QTime asTime() const;
    void setAsTime(const QTime& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }
    QDateTime asDateTime() const;
    void setAsDateTime(const QDateTime& value) { setValue(value.isValid() ? QVariant(value) : QVariant()); }

    // Text for display and for editing, through onGetText when set.
    QString displayText() const;
    QString text() const;
    // Typed text, through onSetText when set, else converted by the field's type.
    void setText(const QString& text);

    // The value as text by the field's rules (display values, date format), without onGetText.
    QString formatValue(const QVariant& value) const;

    Handler onValidate;
    Handler onChange;
    GetTextHandler onGetText;
    SetTextHandler onSetText;

private:
    friend class DataSet;
    Field(DataSet* dataSet, const QString& name, FieldType type, FieldKind kind);

    DataSet* m_dataSet;
    QString m_name;
    FieldType m_type;
    FieldKind m_kind;
    int m_size = 0;
    bool m_required = false;
    QString m_defaultExpression;
    QString m_displayLabel;
    QString m_editMask;
    bool m_visible = true;
    int m_tag = 0;
    bool m_readOnly = false;
    int m_displayWidth = 0;
    QString m_displayValues;
    QString m_keyFields;
    QPointer<DataSet> m_lookupDataSet;
    QString m_lookupKeyFields;
    QString m_lookupResultField;

    int m_slot = -1;          // data slot (data fields) or derived slot (calculated and lookup fields)
    bool m_automatic = false; // made from the data's structure at open, not declared by the owner
};

} // namespace vak
