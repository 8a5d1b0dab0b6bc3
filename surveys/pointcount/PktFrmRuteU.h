#pragma once
// The editor of one point-count route: name, season, county and municipality, number of points,
// comment and the numbered points (at most 20), each edited in the point dialog. Once the route has
// a first count date no points can be added or deleted; once a count of the route is stored the
// route's own fields are read-only and only the points' locality numbers can change. Saves through
// the data module's route and point tables. Modal; hidden, not freed, when it closes.
#include "platform/ui/frmVAK.h"

#include <QList>
#include <QString>

class QAction;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QSpinBox;
class TVakDataModule;
namespace vak {
class GradientButton;
class ListGrid;
} // namespace vak

class TPktFrmRute : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int MaxPoints = 20;
    // Shown by "Tilføj" when the route has MaxPoints points.
    static const QString MaxPointsText;

    // One row of the point list.
    struct TPointRow {
        enum State { Unchanged = 0, New = 1, Changed = 2 };
        QString number, northing, easting, localityNumber, localityName;
        QString pointId; // the stored PunktID; empty for a point not yet stored
        State state = New;
    };

    explicit TPktFrmRute(TVakDataModule& dataModule, QWidget* owner = nullptr);

    // Fills the editor for a stored route (id >= 1) or a new one.
    void LoadRoute(int routeId);
    // True when the route may be saved; otherwise shows the failed checks in one message.
    bool ValidateRoute();

    void AddPoint();
    void EditPoint();
    void DeletePoint();
    void CopyLocalityNumber();
    // Saves and closes; an invalid route is not saved and the window stays open.
    void Save();

    int RouteId() const { return m_routeId; }
    bool Locked() const { return m_locked; }
    const QList<TPointRow>& Points() const { return m_points; }
    QList<int> RemovedPointIds() const { return m_removedIds; }

    QLineEdit* eRuteNavn;
    QComboBox *cbSeason, *cbAmt, *cbKommune;
    QSpinBox* ePktCount;
    QPlainTextEdit* mKommentar;
    QWidget* MainPanel;
    QGroupBox* InfoGroup;
    QLineEdit *eFoersteDato, *eFoersteTid, *eLastYear, *eNorthing, *eEasting, *eRuteID;
    vak::ListGrid* PointList;
    vak::GradientButton *btnTilfoej, *btnRet, *btnSlet;
    QLabel* lblCopy;
    QAction* ActCopyLoknr;
    vak::GradientButton *btnGem, *btnFortryd;

protected:
    void FormShow() override;
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;

private:
    QWidget* buildMainPanel();
    QGroupBox* buildInfoGroup();
    void FillCounties();
    void LoadMunicipalities(int county);
    void NewRoute();
    void LoadExistingRoute();
    void LoadPoints();
    void lockRoute(bool hasCounts);
    void countyChanged(int index);
    void pointCountChanged(int value);
    int NextPointNumber() const;
    void RenumberPoints();
    void removeRow(int row);
    void showPoints(int currentRow);
    void markChanged(TPointRow& point);
    // False when the route is invalid; throws when a value cannot be stored.
    bool SaveRoute();
    void SavePoints();

    TVakDataModule& m_dm;
    int m_routeId = 0;
    bool m_saveOnClose = false;
    bool m_locked = false;
    bool m_spinAttached = false;
    QList<TPointRow> m_points;
    QList<int> m_removedIds;
};
