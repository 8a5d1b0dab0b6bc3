/*
 * Supplies parameter controls to stored-query tests without any widgets. Controls live in one map
 * keyed by the upper-cased parameter name. Tests fill the map through the chaining builders edit,
 * spin, date, check and set, then read it back through the TQueryParamValues overrides. Because
 * the kind of a control decides which of its fields those overrides report, the text, checked and
 * label fields matter only for the kinds that use them.
 */
#pragma once
// Parameter controls for the stored-query tests: kinds and contents set directly.
#include "entry/query/QueryParamValues.h"
#include "entry/query/StoredQuery.h"
#include "platform/db/StorageValue.h"

#include <QMap>

namespace entrytest {

class FakeParamValues : public TQueryParamValues {
public:
    // A name that was never set reads as a default Control: kind 0, empty text, unchecked.
    struct Control {
        int kind = 0;
        QString text{}; // edit box text, spin edit number, date picker date
        bool checked = false;
        QString label{}; // label caption of a radio button
    };

    // Each builder returns the object itself, so calls can be chained. The spin value is stored as
    // decimal text, for example 7 becomes "7".
    FakeParamValues& edit(const QString& name, const QString& text) { return set(name, {pdtString, text}); }
    FakeParamValues& spin(const QString& name, int value) { return set(name, {pdtInteger, QString::number(value)}); }
    // The date is stored as dd-MM-yyyy text, for example 3 May 2024 becomes "03-05-2024".
    // DateValue parses it back from that text.
    FakeParamValues& date(const QString& name, const QDate& value) {
        return set(name, {pdtDate, value.toString(QStringLiteral("dd-MM-yyyy"))});
    }
    FakeParamValues& check(const QString& name, bool checked) { return set(name, {pdtBoolean, {}, checked}); }
    // Names are upper-cased here and in every lookup, so "fra" and "FRA" share one entry. Setting
    // a name again replaces the earlier control.
    FakeParamValues& set(const QString& name, const Control& control) {
        m_controls.insert(name.toUpper(), control);
        return *this;
    }
    QString text(const QString& name) const { return m_controls.value(name.toUpper()).text; }

    int ControlKind(const QString& name) const override { return m_controls.value(name.toUpper()).kind; }
    QString ControlText(const QString& name) const override {
        const Control c = m_controls.value(name.toUpper());
        // Check boxes and radio buttons report no text; their state is read through ParamValue or
        // Checked.
        return c.kind == pdtBoolean || c.kind == pdtRadio ? QString() : c.text;
    }
    // A boolean control gives "TRUE" or "FALSE". A radio button gives its label only while
    // checked, otherwise an empty string. Every other kind gives its stored text.
    QString ParamValue(const QString& name) const override {
        const Control c = m_controls.value(name.toUpper());
        if (c.kind == pdtBoolean)
            return c.checked ? QStringLiteral("TRUE") : QStringLiteral("FALSE");
        if (c.kind == pdtRadio)
            return c.checked ? c.label : QString();
        return c.text;
    }
    // Text that is not a number, or a name that was never set, gives 0.
    int IntegerValue(const QString& name) const override { return text(name).toInt(); }
    QDate DateValue(const QString& name) const override { return vak::StorageValue::parseDate(text(name)); }
    bool Checked(const QString& name) const override { return m_controls.value(name.toUpper()).checked; }
    // operator[] creates a kind-0 control when the name is missing, so the text is kept even for
    // an unknown name.
    void SetText(const QString& name, const QString& text) override { m_controls[name.toUpper()].text = text; }

    // Parameter rows for every control, in the order given.
    QList<TStoredQueryParam> params(const QStringList& names) const {
        QList<TStoredQueryParam> rows;
        for (const QString& name : names) {
            TStoredQueryParam p;
            p.ParamName = name;
            p.ParamDataType = ControlKind(name);
            rows.append(p);
        }
        return rows;
    }

private:
    // The map sorts its keys, so params follows the order of its argument rather than the order of
    // the map.
    QMap<QString, Control> m_controls;
};

} // namespace entrytest
