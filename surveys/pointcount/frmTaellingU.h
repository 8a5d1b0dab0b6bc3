#pragma once
// The count window: one point count of a route as a four-page wizard. Page 1 the time and weather
// (bound to the count row), page 2 the habitats of each point (crosses with Ctrl/Alt+1-9, Ctrl+D,
// the habitat dialog), page 3 the number of each species at each point, page 4 saving, printing,
// upload and conversion into ordinary observations. An uploaded count is shown read-only. The
// count's data and rules live in TPktCountEntry. Modal; hidden, not freed, when it closes.
#include "platform/ui/frmVAK.h"
#include "surveys/pointcount/PointCountEntry.h"

class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QProgressBar;
class QRadioButton;
class QStackedWidget;
class TVakDataModule;
namespace vak {
class DBEdit;
class DBGrid;
class DBMemo;
class GradientButton;
class GradientPanel;
class ListGrid;
} // namespace vak

class TfrmTaelling : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 25003;
    static constexpr int BeaufortHelpContext = 25005;
    enum Page { pgGenerelt = 0, pgNaturtyper = 1, pgArter = 2, pgAfslutning = 3 };

    explicit TfrmTaelling(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TfrmTaelling() override;

    // Prepares the window for the stored count (id above 0) or a new count of the route.
    void OpenCount(int countId, int routeId);

    TPktCountEntry& Entry() { return m_entry; }
    int CurrentPage() const;

    // Wizard
    void btnNaesteClick();
    void btnForrigeClick();
    void UpdateWizardButtons();
    // The check of the current page; shows what fails and answers false.
    bool ValidateWeather();
    // Page 1: the date dialog.
    void ShowCalendar();
    // Page 2
    void ChangeHabitatCross(int point, int code, bool add);
    void ActHabDittoExecute();
    void EditHabitats(int row);
    // Page 3
    void ActTilfoejArtExecute();
    void ActFjernArtExecute();
    // Page 4
    void btnAccepterClick();
    void btnUdskrivClick();
    void btnUploadClick();
    void btnVaktavleObsClick();

    QLabel *lblTitle, *lblDescription;
    QStackedWidget* Pages;
    vak::GradientButton *btnFortryd, *btnForrige, *btnNaeste;
    // page 1
    QWidget* pnlGenerelt;
    QLineEdit *eRuteNavn, *eFoersteDato, *eFoersteTid;
    vak::DBEdit *eDato, *eStartTid, *eSlutTid, *eSkydaekke, *eNedboer, *eSneforhold, *eVindstyrke, *eSigt;
    vak::DBMemo* mKommentar;
    QLabel *lblBeaufort, *lblF12;
    QPlainTextEdit* mRegler;
    // page 2
    vak::ListGrid* lvHabitat;
    QLabel *lblHint, *lblNotice;
    // page 3
    vak::DBGrid* dbgArter;
    QRadioButton *rbAlfabetisk, *rbSystematisk, *rbVandret, *rbLodret;
    vak::GradientButton *btnTilfoejArt, *btnFjernArt;
    QLineEdit* eNyArt; // hidden: where the species lookup puts its pick
    // page 4
    vak::GradientButton *btnAccepter, *btnUdskriv, *btnUpload, *btnVaktavleObs;
    QProgressBar* ProgressBar;

protected:
    void FormCloseQuery(bool& canClose) override;
    void FormClose(vak::CloseAction& action) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // frmTaellingPages.cpp
    void buildControls();
    QWidget* buildGeneralPage();
    QWidget* buildHabitatPage();
    QWidget* buildSpeciesPage();
    QWidget* buildFinishPage();
    void showPage(int page);

    void bindCountFields();
    void showRoute();
    void showHabitats(int row);
    void hideHabitatNotice();
    void HidePointColumns();
    void prepareSpeciesGrid();
    bool habitatKey(QKeyEvent& event);
    bool speciesGridKey(QKeyEvent& event);
    // The exit check of the weather box that has the focus; false when it refuses.
    bool checkFocusedBox();
    void setCancelCaption();
    // "Acceptér": saves the count; false (with the reason shown) when it was refused.
    bool saveCount();
    // Runs the action; an error is shown by the default error dialog and answers false.
    bool attempt(const std::function<void()>& action);

    TVakDataModule& m_dm;
    TPktCountEntry m_entry;
    bool m_opened = false;
    bool m_closing = false;
    bool m_refusing = false; // a weather box is taking the focus back
};
