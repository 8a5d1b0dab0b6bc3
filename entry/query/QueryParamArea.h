#pragma once
// The query window's parameter area: one control per parameter of the selected query (spin edit,
// edit box, date picker, check box or radio button) at the place its row gives, with its label and,
// for a parameter with a lookup, a lookup button. Reads the controls for the query's rewriting.
#include "entry/query/QueryParamValues.h"
#include "entry/query/StoredQuery.h"

#include <QPointer>
#include <QScrollArea>

#include <map>
#include <memory>

class QToolButton;

// What a lookup button looks up: the table, its key field and the control that receives the pick.
struct TLookupRec {
    QString Table;
    QString KeyField;
    QPointer<QWidget> Control;
};

class TQueryParamArea : public QScrollArea, public TQueryParamValues {
    Q_OBJECT
public:
    static constexpr int RangeLimit = 2147483647;

    explicit TQueryParamArea(QWidget* parent = nullptr);
    ~TQueryParamArea() override;

    // Removes the controls of the previous query and builds those of the parameters. The trip dates
    // give the start values of parameters with FUNC 1 (first) or 2 (last); invalid when there are none.
    void Build(const QList<TStoredQueryParam>& params, const QDate& firstTrip, const QDate& lastTrip,
               const QDate& today);
    // The box the controls are placed on.
    QWidget* Box() const { return m_box; }
    // The control of that name (any letter case); null when there is none.
    QWidget* Control(const QString& name) const;
    // The lookup button whose record refers to the control; null when there is none.
    QToolButton* LookupButtonFor(const QWidget* control) const;
    const TLookupRec* LookupRecOf(const QToolButton* button) const;
    int LookupButtonCount() const { return int(m_lookups.size()); }

    // --- TQueryParamValues
    int ControlKind(const QString& name) const override;
    QString ControlText(const QString& name) const override;
    QString ParamValue(const QString& name) const override;
    int IntegerValue(const QString& name) const override;
    QDate DateValue(const QString& name) const override;
    bool Checked(const QString& name) const override;
    void SetText(const QString& name, const QString& text) override;

signals:
    // A lookup button was clicked.
    void lookupRequested(const TLookupRec& rec);

private:
    QWidget* CreateControl(const TStoredQueryParam& param, const QDate& firstTrip, const QDate& lastTrip,
                           const QDate& today);
    void AddLabel(QWidget* control, const QString& caption);
    void AddLookupButton(QWidget* control, const TStoredQueryParam& param);
    void RemoveControls();

    QWidget* m_box;
    std::map<QToolButton*, std::unique_ptr<TLookupRec>> m_lookups;
};
