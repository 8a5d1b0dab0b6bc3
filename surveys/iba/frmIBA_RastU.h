#pragma once
// The IBA count window: the user picks a site and date among the method-9 trips of IBA sites, takes
// trips into a species-by-trip work table, adjusts each species' total, chooses which rows count,
// fills in the count's time and weather and saves the count (its row, its birds and the work table's
// snapshot), or prints it. Modal; the list that opens it frees it.
#include "platform/ui/frmVAK.h"
#include "surveys/iba/IbaWorkTable.h"

#include <QDate>
#include <QPointer>

#include <memory>

class QAction;
class QCheckBox;
class QLabel;
class QLineEdit;
class QSplitter;
class QWidget;
class TfrmReport3Preview;
class TVakDataModule;
namespace vak {
class DBComboBox;
class DBEdit;
class DBGrid;
class DBMemo;
class GradientButton;
class ListGrid;
class MemTable;
struct CellAppearance;
struct GridCellPaint;
} // namespace vak

class TfrmIBA_Rast : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 30002;
    static constexpr int StoredCountHelpContext = 30003;
    // Columns of the candidate list.
    enum CandidateColumn { colIba, colDato, colRefkode, colGrpId };

    explicit TfrmIBA_Rast(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TfrmIBA_Rast() override;

    // Starts a new count (id < 0) or shows the stored count that tblIBATaelling is positioned on.
    void OpenIbaCount(int id);
    void NewIbaCount();
    void LoadIbaCount();
    void LoadCandidateCounts();
    // Shows the trips of the chosen candidate's site and date.
    void SelectCandidate(int row);

    void Action1Execute(); // add the current trip
    void Action2Execute(); // remove the focused trip column
    void Action3Execute(); // add all trips
    void Action4Execute(); // remove all trip columns
    void ActSaveExecute();
    void ActCloseExecute();
    void Action5Execute(); // date dialog
    void Action6Execute(); // show or hide the weather panel
    void Action7Execute(); // the current row's note
    void Action8Execute(); // print
    void ToggleSourcePanel();
    // Includes or excludes the work grid's current row (a click or Space in its inclusion column).
    void ToggleInclusion();
    void FormatWorkGrid();

    TIbaWorkTable& Work() { return m_work; }
    int CountId() const { return m_id; }
    // The last print's preview window; null before the first print.
    TfrmReport3Preview* Preview() const;

    // source panel
    QWidget* pnlKildeObs;
    vak::ListGrid* lvIBA;
    vak::DBGrid* XDBGrid2;
    QCheckBox* cbIBAOnly;
    // work table
    vak::DBGrid* XDBGrid1;
    QCheckBox* CheckBox1;
    // weather panel
    QWidget* pnlTur;
    vak::DBEdit *eDato, *eTidFra, *eTidTil, *eVindstyrke, *eTemperatur, *eNedboer, *eSigtbarhed;
    QLineEdit* eIbaLok;
    vak::DBComboBox *cbVindretning, *cbSkydaekke, *cbNedboertype;
    vak::DBMemo* mNoter;
    QAction *Action1, *Action2, *Action3, *Action4, *ActSave, *ActClose, *ActHelp, *Action5, *Action6, *Action7,
        *Action8;
    vak::GradientButton *btnAdd, *btnAddAll, *btnRemove, *btnRemoveAll, *btnSave, *btnClose, *btnHelp, *btnWeather,
        *btnSource, *btnNote, *btnPrint;

protected:
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // construction (frmIBA_RastU.cpp)
    void buildActions();
    QWidget* buildWeatherPanel();
    QWidget* buildSourcePanel();
    QWidget* buildWorkPanel();
    void bindCountRow();
    // trips (frmIBA_RastTrips.cpp)
    bool isOtherSite() const;
    void addCurrentTrip();
    void afterColumnChange(const TIbaTripChanges& changes);
    QList<TIbaTripObservation> tripObservations() const;
    int selectedRefkode() const;
    // work grid looks (frmIBA_RastTrips.cpp)
    void styleWorkCell(const vak::Field& field, int row, vak::CellAppearance& look);
    bool drawWorkCell(const vak::GridCellPaint& cell);
    bool workGridKey(QKeyEvent& event);
    // saving and printing (frmIBA_RastSave.cpp)
    bool saveCount();
    void cancelCountRow();
    void clearTripFilter();

    TVakDataModule& m_dm;
    TIbaWorkTable m_work;
    int m_id = -1;
    bool m_askOnClose = true;
    // A stored count opened without its snapshot: its stored birds stay until trips are added.
    bool m_snapshotMissing = false;
    bool m_openedTrips = false;
    bool m_openedObservations = false;
    int m_nameWidth = 0; // widest species name and code text seen while the window lives
    int m_infoWidth = 0;
    std::unique_ptr<vak::MemTable> m_printCopy;
    QPointer<TfrmReport3Preview> m_preview;
};
