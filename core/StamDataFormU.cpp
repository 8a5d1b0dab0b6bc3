/*
 * Manages the owner-details window, which edits the owner row of the data module's tblSystem
 * through data-bound edits and lets the user take the owner from the OBSERDATA observer table. The
 * pick button calls OwnerLookup, which is the program-wide function from ProgramLookup if one is
 * set, or else the local PickList dialog. That lookup writes the chosen OBSERID into USERID; after
 * confirmation, the observer's name, address and contact fields are copied into the owner row.
 * Saving flushes typed text, posts the row, stores the observer's code under OBSER_KODE in two
 * settings sections and stores the debug flag under SYSTEM/DEBUG. Cancelling and closing both
 * cancel any pending edit of tblSystem. When no owner is set, a welcome note widens the window.
 */
#include "core/StamDataFormU.h"

#include "core/VakError.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>

namespace {

const QString kSystem = QStringLiteral("SYSTEM");
const QString kDebug = QStringLiteral("DEBUG");
const QString kObserId = QStringLiteral("OBSERID");

void showError(const std::exception& e) {
    vak::MessageDlg(ExceptionMessage(e), vak::DialogType::Error, vak::mbOK);
}

// A modal list of a table's rows with a search box; Enter or a double click picks the current row.
class PickList : public vak::Form {
public:
    // The table is opened read-only on the local database. For OBSERDATA, only five columns are
    // visible and rows follow the INITIALER index.
    PickList(QWidget* owner, const QString& tableName) : vak::Form(owner) {
        setObjectName(QStringLiteral("PickList"));
        setCaption(QStringLiteral("Opslagstabel"));
        setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
        Table = new vak::LocalTable(&VakDataModule->LocalDatabase, this);
        Table->setTableName(tableName);
        Table->setReadOnly(true);
        Table->open();
        if (tableName.compare(QStringLiteral("OBSERDATA"), Qt::CaseInsensitive) == 0) {
            static const QStringList shown = {kObserId, QStringLiteral("INITIALER"), QStringLiteral("OBSERKODE"),
                                              QStringLiteral("FORNAVN"), QStringLiteral("EFTERNAVN")};
            for (vak::Field* f : Table->fields())
                f->setVisible(shown.contains(f->fieldName(), Qt::CaseInsensitive));
            Table->setIndexName(QStringLiteral("INITIALER"));
        }
        // A row passes the filter when any visible field's displayed text contains the search
        // text, ignoring case. Example: the search "han" keeps a row whose FORNAVN is "Johan".
        Table->onFilterRecord = [this](vak::DataSet& ds) {
            for (const vak::Field* f : ds.fields())
                if (f->visible() && f->displayText().contains(m_search, Qt::CaseInsensitive))
                    return true;
            return false;
        };

        Search = new QLineEdit(this);
        Search->setObjectName(QStringLiteral("Search"));
        Search->setPlaceholderText(QStringLiteral("Søg"));
        Grid = new vak::DBGrid(this);
        Grid->setObjectName(QStringLiteral("Grid"));
        Grid->setReadOnly(true);
        Grid->setRowSelect(true);
        Grid->setAppendAllowed(false);
        Grid->setDataSet(Table);
        // Widths are set only for columns the table actually has, so other lookup tables keep the
        // default widths.
        for (const auto& [field, width] :
             {std::pair{"OBSERID", 70}, {"INITIALER", 70}, {"OBSERKODE", 90}, {"FORNAVN", 120}, {"EFTERNAVN", 130}})
            if (Table->findField(QString::fromLatin1(field)))
                Grid->setColumnWidth(QString::fromLatin1(field), width);
        // Keys in the grid go through handleKey, so Enter picks the row and Escape cancels.
        Grid->onKeyDown = [this](QKeyEvent& event) { return handleKey(event); };
        connect(Grid, &QAbstractItemView::doubleClicked, this, [this] { pick(); });
        // Filtering is switched on only for non-empty trimmed text. Clearing the box shows all
        // rows again.
        connect(Search, &QLineEdit::textChanged, this, [this](const QString& text) {
            m_search = text.trimmed();
            Table->setFiltered(!m_search.isEmpty());
            Table->refilter();
        });
        // The event filter lets the search box handle navigation and Enter/Escape without the user
        // leaving it.
        Search->installEventFilter(this);

        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->addWidget(Search);
        layout->addWidget(Grid, 1);
        resize(520, 420);
        Grid->setFocus();
    }

    bool Picked = false;
    vak::LocalTable* Table;
    vak::DBGrid* Grid;
    QLineEdit* Search;

protected:
    // Up and Down in the search box move the table cursor, so the user can type and step through
    // matches in one place. Other keys go to handleKey, and keys it does not consume return false
    // and reach the line edit.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == Search && event->type() == QEvent::KeyPress) {
            auto& key = static_cast<QKeyEvent&>(*event);
            if (key.key() == Qt::Key_Up || key.key() == Qt::Key_Down) {
                key.key() == Qt::Key_Up ? Table->prior() : Table->next();
                return true;
            }
            return handleKey(key);
        }
        return vak::Form::eventFilter(watched, event);
    }
    void keyPressEvent(QKeyEvent* event) override {
        if (!handleKey(*event))
            vak::Form::keyPressEvent(event);
    }

private:
    // Returns whether the key was consumed, which callers use to decide whether to pass it on.
    bool handleKey(QKeyEvent& event) {
        switch (event.key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            pick();
            return true;
        case Qt::Key_Escape:
            setModalResult(vak::mrCancel);
            close();
            return true;
        default:
            return false;
        }
    }

    // With an empty table, nothing is picked. Picked marks a real pick, and the table cursor stays
    // on the picked row for the caller to read.
    void pick() {
        if (Table->isEmpty())
            return;
        Picked = true;
        setModalResult(vak::mrOk);
        close();
    }

    QString m_search;
};

} // namespace

// This function-local static is shared by every TStamDataForm. It is read only in the constructor,
// so assigning it affects forms created afterwards.
TStamDataForm::LookupFunction& TStamDataForm::ProgramLookup() {
    static LookupFunction lookup;
    return lookup;
}

TStamDataForm::TStamDataForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("StamDataForm"));
    setCaption(QStringLiteral("Brugerinformationer"));
    setProperty("helpContext", 7001);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // When no program-wide lookup is set, the form falls back to its own PickFromList.
    OwnerLookup = ProgramLookup()
                      ? ProgramLookup()
                      : LookupFunction([this](vak::Field* target, const QString& table, const QString& key) {
                            return PickFromList(target, table, key);
                        });

    // The observer table is ordered by OBSERID; FormOpen opens it and BtnGemClick closes it.
    tblObserData = new vak::LocalTable(&VakDataModule->LocalDatabase, this);
    tblObserData->setObjectName(QStringLiteral("tblObserData"));
    tblObserData->setTableName(QStringLiteral("OBSERDATA"));
    tblObserData->setReadOnly(true);
    tblObserData->setIndexFieldNames(kObserId);

    vak::DataSet* system = VakDataModule->tblSystem;
    // Each edit is bound to a tblSystem field of the same name, and a maxWidth of 0 leaves the
    // width unlimited.
    auto edit = [&](const QString& field, int maxWidth = 0) {
        auto* e = new vak::DBEdit(this);
        e->setObjectName(QStringLiteral("DBEdit") + field);
        e->setDataSet(system);
        e->setDataField(field);
        if (maxWidth > 0)
            e->setMaximumWidth(maxWidth);
        return e;
    };
    auto label = [&](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };

    // USERID cannot be typed; it changes only through the pick button. ClickFocus keeps the field
    // out of Tab order.
    DBEditUserId = edit(QStringLiteral("USERID"), 90);
    DBEditUserId->setReadOnly(true);
    DBEditUserId->setFocusPolicy(Qt::ClickFocus);
    BtnPick = new vak::GradientButton(QStringLiteral("..."), this);
    BtnPick->setObjectName(QStringLiteral("BtnPick"));
    BtnPick->setToolTip(QStringLiteral("Vælg programmets ejer i listen over observatører"));
    BtnPick->setFixedWidth(32);
    LabelEjer = label(QStringLiteral("Programmet tilhører:"), DBEditUserId);
    DBEditFornavn = edit(QStringLiteral("FORNAVN"));
    DBEditEfternavn = edit(QStringLiteral("EFTERNAVN"));
    DBEditAdresse = edit(QStringLiteral("ADRESSE"));
    DBEditPostnr = edit(QStringLiteral("POSTNR"), 70);
    DBEditBy = edit(QStringLiteral("BY"));
    DBEditTlf = edit(QStringLiteral("TLF"), 120);
    DBEditEmail = edit(QStringLiteral("EMAIL"));
    DBEditPassword = edit(QStringLiteral("PASSWRD"), 200);
    DBEditPassword->setEchoMode(QLineEdit::Password);
    DBEditPassword->setStyleSheet(QStringLiteral("QLineEdit { lineedit-password-character: 42; }"));

    LabelNote = new QLabel(this);
    LabelNote->setObjectName(QStringLiteral("LabelNote"));
    LabelNote->setWordWrap(true);
    LabelNote->setText(QStringLiteral("Ændringer, der foretages her vil medføre at oplysningerne i den centrale "
                                      "database bliver ajourført, næste gang der synkroniseres med den centrale "
                                      "database."));
    LabelNote->setStyleSheet(QStringLiteral("QLabel { color: #404040; }"));

    LabelWelcome = new QLabel(this);
    LabelWelcome->setObjectName(QStringLiteral("LabelWelcome"));
    LabelWelcome->setWordWrap(true);
    LabelWelcome->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    LabelWelcome->setMargin(10);
    LabelWelcome->setTextFormat(Qt::PlainText);
    LabelWelcome->setText(QStringLiteral("Velkommen til Vaktavlen\n\nFor at kunne indtaste observationer skal "
                                         "programmet \"registreres\", så det er muligt at se, hvor observationerne "
                                         "kommer fra. Det gøres ved at klikke på den lille knap øverst i dette vindue. "
                                         "Dernæst finder man sig selv i listen og trykker Enter. \nKan man ikke finde "
                                         "sig selv i listen, så henvises til Online-hjælpen (F1)."));
    LabelWelcome->setStyleSheet(
        QStringLiteral("QLabel { background: #FFF36B; color: black; border: 1px solid #C9B400; }"));
    // The design width, wider at a larger font; as tall as its lines need.
    LabelWelcome->setFixedWidth(qMax(250, LabelWelcome->fontMetrics().averageCharWidth() * 38));
    // The fixed width must be set first, because the minimum height is taken from heightForWidth
    // at that width.
    LabelWelcome->setMinimumHeight(LabelWelcome->heightForWidth(LabelWelcome->width()));
    LabelWelcome->setVisible(false);

    CheckDebug = new QCheckBox(QStringLiteral("Aktiver logning af fejlmeddelelser"), this);
    CheckDebug->setObjectName(QStringLiteral("CheckDebug"));

    PanelButtons = new vak::GradientPanel(this);
    BtnGem = new vak::GradientButton(QStringLiteral("&Gem"), PanelButtons);
    BtnGem->setObjectName(QStringLiteral("BtnGem"));
    BtnFortryd = new vak::GradientButton(QStringLiteral("&Fortryd"), PanelButtons);
    BtnFortryd->setObjectName(QStringLiteral("BtnFortryd"));
    for (vak::GradientButton* b : {BtnGem, BtnFortryd})
        b->setMinimumWidth(96);

    // The action is added to the form with a window shortcut context, so Ctrl+F12 runs
    // ActNulstilExecute while this window is active.
    ActNulstil = new QAction(QStringLiteral("Nulstil"), this);
    ActNulstil->setObjectName(QStringLiteral("ActNulstil"));
    ActNulstil->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_F12));
    ActNulstil->setShortcutContext(Qt::WindowShortcut);
    addAction(ActNulstil);

    auto* ownerRow = new QHBoxLayout;
    ownerRow->setSpacing(4);
    ownerRow->addWidget(DBEditUserId);
    ownerRow->addWidget(BtnPick);
    ownerRow->addStretch();
    auto* name = new QHBoxLayout;
    name->addWidget(DBEditFornavn);
    name->addWidget(DBEditEfternavn);
    auto* town = new QHBoxLayout;
    town->addWidget(DBEditPostnr);
    town->addWidget(DBEditBy);

    // Labels go in column 0 and edits in column 1, which takes all extra width. Row is advanced
    // after each pair.
    auto* fields = new QGridLayout;
    fields->setHorizontalSpacing(10);
    fields->setVerticalSpacing(7);
    int row = 0;
    fields->addWidget(LabelEjer, row, 0);
    fields->addLayout(ownerRow, row++, 1);
    fields->addWidget(label(QStringLiteral("Navn:"), DBEditFornavn), row, 0);
    fields->addLayout(name, row++, 1);
    fields->addWidget(label(QStringLiteral("Adresse:"), DBEditAdresse), row, 0);
    fields->addWidget(DBEditAdresse, row++, 1);
    fields->addWidget(label(QStringLiteral("Postnr:"), DBEditPostnr), row, 0);
    fields->addLayout(town, row++, 1);
    fields->addWidget(label(QStringLiteral("Tlf:"), DBEditTlf), row, 0);
    fields->addWidget(DBEditTlf, row++, 1);
    fields->addWidget(label(QStringLiteral("Email:"), DBEditEmail), row, 0);
    fields->addWidget(DBEditEmail, row++, 1);
    fields->addWidget(label(QStringLiteral("Password:"), DBEditPassword), row, 0);
    fields->addWidget(DBEditPassword, row++, 1);
    fields->setColumnStretch(1, 1);

    auto* left = new QVBoxLayout;
    left->setSpacing(8);
    left->addLayout(fields);
    left->addSpacing(6);
    left->addWidget(LabelNote);
    left->addWidget(CheckDebug);
    left->addStretch();

    auto* body = new QHBoxLayout;
    body->setContentsMargins(14, 14, 14, 10);
    body->setSpacing(14);
    body->addLayout(left, 1);
    body->addWidget(LabelWelcome);

    auto* buttons = new QHBoxLayout(PanelButtons);
    buttons->setContentsMargins(12, 8, 12, 8);
    buttons->addStretch();
    buttons->addWidget(BtnGem);
    buttons->addWidget(BtnFortryd);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addLayout(body, 1);
    layout->addWidget(PanelButtons);
    resize(500, 360);

    connect(BtnPick, &QPushButton::clicked, this, &TStamDataForm::BtnPickClick);
    connect(BtnGem, &QPushButton::clicked, this, &TStamDataForm::BtnGemClick);
    connect(BtnFortryd, &QPushButton::clicked, this, &TStamDataForm::BtnFortrydClick);
    connect(ActNulstil, &QAction::triggered, this, &TStamDataForm::ActNulstilExecute);

    // FormOpen runs last, because it uses LabelWelcome, CheckDebug and the observer table created
    // above.
    FormOpen();
}

// The local database is opened before the observer table that lives in it.
void TStamDataForm::FormOpen() {
    VakDataModule->OpenLocalDatabase();
    tblObserData->open();
    // Without an owner (id 0 or less), the welcome note is shown and the window grows by the
    // note's width plus the 14-pixel body spacing, so the fields keep their width.
    const bool noOwner = VakDataModule->GetUserId() <= 0;
    LabelWelcome->setVisible(noOwner);
    if (noOwner)
        resize(width() + LabelWelcome->width() + 14, height());
    // The box is checked only when the stored value is exactly "1".
    CheckDebug->setChecked(VakDataModule->ReadIniString(kSystem, kDebug, QString()) == QStringLiteral("1"));
}

QList<vak::DBEdit*> TStamDataForm::edits() const {
    return {DBEditUserId, DBEditFornavn, DBEditEfternavn, DBEditAdresse, DBEditPostnr,
            DBEditBy,     DBEditTlf,     DBEditEmail,     DBEditPassword};
}

// Writes text still pending in any edit into its field before saving. It stops at the first edit
// whose update fails and returns false, so BtnGemClick aborts without posting.
bool TStamDataForm::WriteTypedText() {
    for (vak::DBEdit* e : edits())
        if (e->isDirty() && !e->updateRecord())
            return false;
    return true;
}

// Returns false when the list is cancelled or closed without a pick. The key value is read from
// the picked row of PickList's table before the list goes out of scope, then written as text into
// the target after putting its dataset into edit.
bool TStamDataForm::PickFromList(vak::Field* target, const QString& lookupTableName, const QString& keyFieldName) {
    PickList list(this, lookupTableName);
    if (list.ShowModal() != vak::mrOk || !list.Picked)
        return false;
    const QVariant value = list.Table->fieldByName(keyFieldName)->value();
    target->dataSet()->edit();
    target->setText(value.toString());
    return true;
}

// Nothing is copied if the lookup declines, USERID is still null, or no observer has that id.
void TStamDataForm::BtnPickClick() {
    vak::DataSet& system = *VakDataModule->tblSystem;
    try {
        vak::Field* userId = system.fieldByName(QStringLiteral("USERID"));
        if (!OwnerLookup || !OwnerLookup(userId, QStringLiteral("OBSERDATA"), kObserId))
            return;
        if (userId->isNull() || !tblObserData->locate(kObserId, userId->value()))
            return;
        auto observer = [this](const char* field) {
            return tblObserData->fieldByName(QString::fromLatin1(field))->asString();
        };
        const QString name = observer("FORNAVN") + QLatin1Char(' ') + observer("EFTERNAVN");
        // Answering No cancels the whole edit, which also reverts the USERID the lookup wrote.
        if (vak::MessageDlg(QStringLiteral("Skal \"") + name + QStringLiteral("\" vælges om ejer af dette program?"),
                            vak::DialogType::Confirmation, vak::mbYesNo) != vak::mrYes) {
            system.cancel();
            return;
        }
        system.edit();
        // Each pair maps an owner field to an observer field. The names differ only for BY, taken
        // from CITY, and TLF, taken from TELEFON.
        for (const auto& [ownerField, observerField] : {std::pair{"FORNAVN", "FORNAVN"},
                                                        {"EFTERNAVN", "EFTERNAVN"},
                                                        {"ADRESSE", "ADRESSE"},
                                                        {"POSTNR", "POSTNR"},
                                                        {"BY", "CITY"},
                                                        {"TLF", "TELEFON"},
                                                        {"EMAIL", "EMAIL"}})
            system.fieldByName(QString::fromLatin1(ownerField))
                ->setValue(tblObserData->fieldByName(QString::fromLatin1(observerField))->value());
        // The password is cleared whenever a new owner is chosen.
        system.fieldByName(QStringLiteral("PASSWRD"))->setAsString(QString());
    } catch (const std::exception& e) {
        showError(e);
    }
}

// If any step throws, the message is shown and the window stays open; only full success closes it
// with mrOk.
void TStamDataForm::BtnGemClick() {
    vak::DataSet& system = *VakDataModule->tblSystem;
    try {
        if (!WriteTypedText())
            return;
        const vak::Field* userId = system.fieldByName(QStringLiteral("USERID"));
        // The row is posted only while it is being edited and USERID is set. An edited row without
        // an owner id stays unposted, and FormClose cancels it.
        if (system.isEditing() && !userId->isNull()) {
            system.post();
            // An owner id without an observer row leaves the entry windows' observer code alone.
            const QVariant code = tblObserData->lookup(kObserId, {userId->value()}, QStringLiteral("OBSERKODE"));
            if (!code.isNull()) {
                // The same observer code is written under both the Default and DATAENTRY_DEFAULT
                // sections.
                VakDataModule->WriteIniString(QStringLiteral("Default"), QStringLiteral("OBSER_KODE"), code.toString());
                VakDataModule->WriteIniString(QStringLiteral("DATAENTRY_DEFAULT"), QStringLiteral("OBSER_KODE"),
                                              code.toString());
            }
        }
        tblObserData->close();
        // The debug flag is stored as "1" or "0", the form FormOpen reads back.
        VakDataModule->WriteIniString(kSystem, kDebug,
                                      CheckDebug->isChecked() ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (const std::exception& e) {
        showError(e);
        return;
    }
    setModalResult(vak::mrOk);
    close();
}

// An error while cancelling is shown, but the window still closes with mrCancel.
void TStamDataForm::BtnFortrydClick() {
    try {
        VakDataModule->tblSystem->cancel();
    } catch (const std::exception& e) {
        showError(e);
    }
    setModalResult(vak::mrCancel);
    close();
}

// Deletes the current tblSystem record, reports it, and puts the data set back into edit. A
// failure at any step shows the message and skips the remaining steps.
void TStamDataForm::ActNulstilExecute() {
    vak::DataSet& system = *VakDataModule->tblSystem;
    try {
        system.deleteRecord();
        vak::ShowMessage(QStringLiteral("SYSTEM.DAT er nulstillet"));
        system.edit();
    } catch (const std::exception& e) {
        showError(e);
    }
}

// The close action is set to Free before the pending edit is cancelled.
void TStamDataForm::FormClose(vak::CloseAction& action) {
    action = vak::CloseAction::Free;
    // The owner row never stays half edited behind the window.
    try {
        VakDataModule->tblSystem->cancel();
    } catch (const std::exception& e) {
        showError(e);
    }
}
