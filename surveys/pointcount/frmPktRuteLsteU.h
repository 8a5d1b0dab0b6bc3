#pragma once
// The hub of the point counts: the owner's routes above, the selected route's counts below. Creates,
// opens and deletes routes and counts through the data module's route and count tables, and opens
// the count window, the point-count exchange window and the statistics. Modeless; frees itself when
// closed.
#include "platform/ui/frmVAK.h"

#include <QHash>
#include <QVariantMap>

class QAction;
class QEvent;
class QFrame;
class QLabel;
class QToolButton;
class TVakDataModule;
namespace vak {
class DBGrid;
class DBMemo;
class Field;
class GradientButton;
struct GridCellPaint;
} // namespace vak

class TfrmPktRuteLste : public vak::TfrmVAK {
    Q_OBJECT
public:
    static constexpr int HelpContext = 25004;
    // The stored-query group of the point-count statistics.
    static constexpr int StatisticsGroup = 7;
    // The settings key (section SETUP) of the help strip's contact line.
    static inline const char* ContactKey = "PKTKONTAKT";

    explicit TfrmPktRuteLste(TVakDataModule& dataModule, QWidget* owner = nullptr);
    ~TfrmPktRuteLste() override;

    void ActOpretRuteExecute();
    void ActRetRuteExecute();
    void ActSletRuteExecute();
    void ActOpretTaellingExecute();
    void ActRetTaellingExecute();
    void ActSletTaellingExecute();
    void ActStatistikExecute();
    void ActUpDownExecute();

    // Creates the count window for the count (0: a new one) of the selected route and shows it modal.
    void OpenCount(int countId);
    // "&Vis" while the selected route has counts (or the count is uploaded), "&Ret" otherwise.
    void UpdateRouteCaption();
    void UpdateCountCaption();

    // The text a grid shows for the field in a view row of its table (municipality names, "hh:nn"
    // times and "dd/mm/yyyy" upload dates; no text in the "Overf." column).
    QString CellText(const vak::Field& field, int row) const;
    // The picture of the "Overf." cell of a count row: 1 when the count was converted, else 0.
    int TransferPictureIndex(int row) const;

    vak::DBGrid *dbgRuter, *dbgTaellinger;
    vak::DBMemo* mKommentar;
    QAction *ActOpretRute, *ActRetRute, *ActSletRute, *ActOpretTaelling, *ActRetTaelling, *ActSletTaelling,
        *ActStatistik, *ActUpDown, *ActAfslut;
    vak::GradientButton *btnOpretRute, *btnRetRute, *btnSletRute, *btnOpretTaelling, *btnRetTaelling, *btnSletTaelling,
        *btnStatistik, *btnUpDown, *btnAfslut;
    QToolButton* btnHjaelp;
    QFrame* HelpPanel;
    QLabel *lblHelp, *lblKontakt;

protected:
    void FormShow() override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildControls();
    QAction* newAction(const QString& caption, const QString& hint, void (TfrmPktRuteLste::*execute)());
    vak::GradientButton* newButton(QAction* action);
    void arrangeFields();
    void followRegistry();
    bool drawCell(const vak::GridCellPaint& cell) const;
    // Creates a window of another part by class name and shows it modal; false when none is registered.
    bool showModalByClass(const QString& className, const QVariantMap& args);

    TVakDataModule& m_dm;
    QHash<int, QString> m_municipalities;
};
