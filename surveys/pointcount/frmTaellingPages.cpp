// The count window's controls: the page header, the four pages and the wizard buttons.
#include "core/ContextHelp.h"
#include "platform/db/LocalTable.h"
#include "platform/ui/DBEdit.h"
#include "platform/ui/DBGrid.h"
#include "platform/ui/DBMemo.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/ui/ListGrid.h"
#include "surveys/pointcount/frmTaellingU.h"

#include <QAction>
#include <QApplication>
#include <QButtonGroup>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Background colour for the route boxes on the general page, which show route data and cannot be
// edited; paintReadOnly applies it to the Base palette role.
const QColor ReadOnlyColour(0xEA, 0xEB, 0xD6);

// The header texts of the four pages.
const QList<QPair<const char*, const char*>> PageHeaders = {
    {"Generelt", "Her indtastes tidspunkt for tællingen, samt vejrforhold"},
    {"Naturtyper", "Beskrivelse af naturtype sker ved dobbeltklik eller <Enter> på det enkelte punkt. Eller ved at "
                   "trykke Ctrl+1-9"},
    {"Arter", "Her indtastes antallet af individer for hver enkelt art. Punkter, hvor arten ikke er registreret, lades "
              "tomme."},
    {"Afslutning", "Punkttællingen gemmes ved klik på Acceptér. Efterfølgende er der mulighed for at foretage "
                   "nedenstående opgaver"}};

// Static rules text, shown read-only beside the general page's grid. Nothing in this code compares
// the entered date, time or weather against these rules.
const char* SurveyRules =
    "Tællingen skal foretages inden for 7 dage af datoen for rutens første tælling, og starttidspunktet må højst "
    "afvige en halv time fra den første tællings starttidspunkt.\n\nDer tælles kun i godt vejr: ingen regn, ingen "
    "tæt tåge og højst 9 m/s vind (4 Beaufort).";

// The weather boxes check what is left in them: required, and within their range.
class WeatherEdit : public vak::DBEdit {
public:
    using Check = std::function<QString(int value)>;
    // closing: the window closes; refusing: a box is taking the focus back, which is no leave of the
    // box it passes through.
    WeatherEdit(QWidget* parent, Check check, const bool& closing, bool& refusing)
        : vak::DBEdit(parent), m_check(std::move(check)), m_closing(closing), m_refusing(refusing) {}

    // The message for a text of the box; empty when it passes. A text that is no number is left to
    // the field, whose conversion error names it.
    QString Message(const QString& text) const {
        // The text is trimmed before the empty test, so a box holding only spaces counts as empty
        // and gets the required-field message.
        const QString typed = text.trimmed();
        if (typed.isEmpty())
            return QStringLiteral("Feltet skal udfyldes!");
        bool ok = false;
        // The user's locale is tried first and the C locale second, so "2,5" and "2.5" both parse
        // whatever decimal separator the system uses.
        double number = QLocale().toDouble(typed, &ok);
        if (!ok)
            number = QLocale::c().toDouble(typed, &ok);
        // Text that neither locale can parse yields no message, so refuse lets it pass and the
        // field's own conversion reports it.
        if (!ok)
            return {};
        // The fraction is truncated toward zero before the range check. For example, 8.7 for cloud
        // cover is checked as 8 and passes, and -0.5 is checked as 0, so it passes a "not
        // negative" rule.
        return m_check(int(std::trunc(number)));
    }

    // Checks what the box holds; shows the message and keeps the focus here when it refuses.
    bool CheckExit() {
        // A read-only or disabled box is never checked. This happens when the general page is
        // disabled for a count that cannot be edited, so a locked page can always be left.
        if (isReadOnly() || !isEnabled())
            return true;
        return refuse(Message(text()));
    }

protected:
    // Checks the box when the focus leaves it for another widget of the same window, using the
    // text as it was typed rather than as the field shows it after writing.
    void focusOutEvent(QFocusEvent* event) override {
        // The field may show a written value otherwise than typed (visibility in kilometres).
        const QString typed = text();
        // The base handler runs first because it writes the value to the field and may reformat
        // the text, which is why the typed text was captured before it.
        vak::DBEdit::focusOutEvent(event);
        // Only a move on inside the window is a leave; closing the window is none, and a text the
        // field refused has been reported already.
        QWidget* next = QApplication::focusWidget();
        // Skips the check in these cases: the window is closing; another box is already refusing,
        // which avoids a second message from the box the focus crosses on its way back; no widget
        // or a widget of another window gets the focus; the box is hidden; the base handler left
        // the box dirty; or the box is read-only.
        if (m_closing || m_refusing || !next || next->window() != window() || !isVisible() || isDirty() || isReadOnly())
            return;
        refuse(Message(typed));
    }

private:
    // Returns true for an empty message. Otherwise m_refusing stays set during the modal message
    // and the setFocus call, so any weather box that loses focus meanwhile stays quiet. It is
    // cleared only after the focus is back in this box.
    bool refuse(const QString& message) {
        if (message.isEmpty())
            return true;
        m_refusing = true;
        vak::MessageDlg(message, vak::DialogType::Error, vak::mbOK);
        setFocus();
        m_refusing = false;
        return false;
    }

    Check m_check;
    // These are references to flags held by the form and shared by every weather box, so a refusal
    // raised by one box is seen by all the others.
    const bool& m_closing;
    bool& m_refusing;
};

QLabel* unitLabel(const QString& text, QWidget* parent) {
    return new QLabel(text, parent);
}

// Places a box and an optional unit or hint widget on one row, with a trailing stretch so the
// fixed-width box stays at the left instead of spreading across the grid column.
QWidget* boxWithUnit(QWidget* box, QWidget* unit, QWidget* parent) {
    auto* row = new QWidget(parent);
    auto* layout = new QHBoxLayout(row);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(box);
    if (unit)
        layout->addWidget(unit);
    layout->addStretch();
    return row;
}

// NoFocus makes Tab skip the box as well as making it read-only. The background colour goes
// through the palette's Base role.
void paintReadOnly(QLineEdit* box) {
    box->setReadOnly(true);
    box->setFocusPolicy(Qt::NoFocus);
    QPalette palette = box->palette();
    palette.setColor(QPalette::Base, ReadOnlyColour);
    box->setPalette(palette);
}

vak::GradientButton* wizardButton(const QString& caption, QWidget* parent) {
    auto* button = new vak::GradientButton(caption, parent);
    // The focus stays in the page, so a box's check runs only when the page is left.
    button->setFocusPolicy(Qt::NoFocus);
    return button;
}

} // namespace

// Builds the header panel, the page stack and the wizard buttons. The constructor calls this once,
// before the first showPage, because showPage uses lblTitle, lblDescription and the page widgets
// created here.
void TfrmTaelling::buildControls() {
    auto* header = new vak::GradientPanel(this);
    lblTitle = new QLabel(header);
    QFont titleFont = lblTitle->font();
    titleFont.setBold(true);
    // The title is bold and 1.3 times the label's default point size. For example, a 9 pt default
    // becomes 11.7 pt.
    titleFont.setPointSizeF(titleFont.pointSizeF() * 1.3);
    lblTitle->setFont(titleFont);
    lblDescription = new QLabel(header);
    lblDescription->setWordWrap(true);
    lblDescription->setTextFormat(Qt::PlainText);
    // Room for the longest description, which takes two lines.
    lblDescription->setMinimumHeight(2 * lblDescription->fontMetrics().lineSpacing() + 2);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(lblTitle);
    headerLayout->addWidget(lblDescription);

    // Pages are added in this order so that a page's index in the stack is also its index into
    // PageHeaders and its page number in CurrentPage and showPage.
    Pages = new QStackedWidget(this);
    Pages->addWidget(buildGeneralPage());
    Pages->addWidget(buildHabitatPage());
    Pages->addWidget(buildSpeciesPage());
    Pages->addWidget(buildFinishPage());

    btnFortryd = wizardButton(QStringLiteral("Fortryd"), this);
    btnForrige = wizardButton(QStringLiteral("&Forrige"), this);
    btnNaeste = wizardButton(QStringLiteral("&Næste"), this);
    // Fortryd goes through the form's Close instead of hiding the window directly, so closing from
    // the button follows the same path as closing the window.
    connect(btnFortryd, &QPushButton::clicked, this, [this] { Close(); });
    connect(btnForrige, &QPushButton::clicked, this, [this] { btnForrigeClick(); });
    connect(btnNaeste, &QPushButton::clicked, this, [this] { btnNaesteClick(); });
    // Escape is a form-wide action that clicks btnFortryd, so Esc and the button behave the same
    // whichever caption (Fortryd or Afslut) the button shows at the time.
    auto* cancel = new QAction(this);
    cancel->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(cancel, &QAction::triggered, btnFortryd, &QPushButton::click);
    // Ctrl+D is registered for the whole form; ActHabDittoExecute itself ignores it on every page
    // but the habitat page.
    auto* ditto = new QAction(this);
    ditto->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_D));
    connect(ditto, &QAction::triggered, this, [this] { ActHabDittoExecute(); });
    auto* calendar = new QAction(this);
    calendar->setShortcut(QKeySequence(Qt::Key_F12));
    connect(calendar, &QAction::triggered, this, [this] {
        // F12 opens the calendar only on the general page and only while that page is enabled.
        // OpenCount disables the page when the count cannot be edited.
        if (CurrentPage() == pgGenerelt && pnlGenerelt->isEnabled())
            ShowCalendar();
    });
    addActions({cancel, ditto, calendar});

    auto* buttons = new QHBoxLayout;
    buttons->addWidget(btnFortryd);
    buttons->addStretch();
    buttons->addWidget(btnForrige);
    buttons->addWidget(btnNaeste);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(header);
    layout->addWidget(Pages, 1);
    layout->addLayout(buttons);
    // The starting width is 900 pixels or the width the layout needs, whichever is larger; the
    // starting height is 640.
    resize(std::max(900, minimumSizeHint().width()), 640);
}

QWidget* TfrmTaelling::buildGeneralPage() {
    auto* page = new QWidget(this);
    // The page widget itself is kept as pnlGenerelt, so enabling or disabling it locks every box
    // on the general page in one call.
    pnlGenerelt = page;

    auto* routeBox = new QGroupBox(page);
    eRuteNavn = new QLineEdit(routeBox);
    eFoersteDato = new QLineEdit(routeBox);
    eFoersteTid = new QLineEdit(routeBox);
    for (QLineEdit* box : {eRuteNavn, eFoersteDato, eFoersteTid})
        paintReadOnly(box);
    eRuteNavn->setMinimumWidth(240);
    // Box widths are measured in the box's own font as a sample text plus 14 pixels for frame and
    // margins, so they follow the font size. The date box fits a date with one character to spare.
    const int dateWidth = eFoersteDato->fontMetrics().horizontalAdvance(QStringLiteral("00-00-00000")) + 14;
    eFoersteDato->setFixedWidth(dateWidth);
    eFoersteTid->setFixedWidth(eFoersteTid->fontMetrics().horizontalAdvance(QStringLiteral("00:000")) + 14);
    auto* routeLayout = new QGridLayout(routeBox);
    routeLayout->addWidget(new QLabel(QStringLiteral("Punkttælling:"), routeBox), 0, 0);
    routeLayout->addWidget(eRuteNavn, 0, 1, 1, 3);
    routeLayout->addWidget(new QLabel(QStringLiteral("Første tælling:"), routeBox), 1, 0);
    routeLayout->addWidget(eFoersteDato, 1, 1);
    routeLayout->addWidget(new QLabel(QStringLiteral("Første start tid:"), routeBox), 1, 2);
    routeLayout->addWidget(eFoersteTid, 1, 3, Qt::AlignLeft);
    routeLayout->setColumnStretch(3, 1);

    // Both helpers size a box to a given number of zeros in its font plus 14 pixels. weather also
    // attaches a range check and the form's shared m_closing and m_refusing flags.
    auto edit = [&](QWidget* parent, int chars) {
        auto* box = new vak::DBEdit(parent);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14);
        return box;
    };
    auto weather = [&](int chars, WeatherEdit::Check check) {
        auto* box = new WeatherEdit(page, std::move(check), m_closing, m_refusing);
        box->setFixedWidth(box->fontMetrics().horizontalAdvance(QString(chars, QLatin1Char('0'))) + 14);
        return box;
    };
    eDato = edit(page, 11);
    eStartTid = edit(page, 6);
    eSlutTid = edit(page, 6);
    // Cloud cover accepts 0 to 8, matching its "/8" unit, and snow accepts 1 to 3, matching the
    // three listed states. Precipitation, wind and visibility only reject negatives.
    eSkydaekke = weather(
        4, [](int n) { return n < 0 || n > 8 ? QStringLiteral("Skydække skal være mellem 0 og 8") : QString(); });
    eNedboer = weather(5, [](int n) { return n < 0 ? QStringLiteral("Nedbør må ikke være negativ") : QString(); });
    eSneforhold = weather(
        4, [](int n) { return n < 1 || n > 3 ? QStringLiteral("Sneforhold skal være mellem 1 og 3") : QString(); });
    eVindstyrke =
        weather(5, [](int n) { return n < 0 ? QStringLiteral("Vindstyrke må ikke være negativ") : QString(); });
    eSigt = weather(6, [](int n) { return n < 0 ? QStringLiteral("Sigt må ikke være negativ") : QString(); });
    mKommentar = new vak::DBMemo(page);
    mKommentar->setTabChangesFocus(true);
    mKommentar->setMinimumHeight(60);
    lblF12 = new QLabel(QStringLiteral("F12: Vis kalender"), page);
    // The "#" link target is never opened; linkActivated only shows the Beaufort help topic.
    lblBeaufort = new QLabel(QStringLiteral("<a href=\"#\">Se evt. Beaufort tabel...</a>"), page);
    lblBeaufort->setTextFormat(Qt::RichText);
    connect(lblBeaufort, &QLabel::linkActivated, this, [] { ShowHelpTopic(BeaufortHelpContext); });

    auto* grid = new QGridLayout;
    int row = 0;
    // Each caption's & mnemonic gets its box as buddy, so Alt plus the underlined letter moves the
    // focus to that box. row is shared with the lines after the helper, which keep adding rows
    // below.
    auto addRow = [&](const QString& caption, QWidget* box, QWidget* after) {
        auto* label = new QLabel(caption, page);
        label->setBuddy(box);
        grid->addWidget(label, row, 0);
        grid->addWidget(boxWithUnit(box, after, page), row, 1);
        ++row;
    };
    addRow(QStringLiteral("&Dato"), eDato, lblF12);
    addRow(QStringLiteral("&StartTid"), eStartTid, nullptr);
    addRow(QStringLiteral("S&lutTid"), eSlutTid, nullptr);
    addRow(QStringLiteral("Sk&ydække"), eSkydaekke, unitLabel(QStringLiteral("/8"), page));
    addRow(QStringLiteral("Nedb&ør"), eNedboer, unitLabel(QStringLiteral("mm."), page));
    addRow(QStringLiteral("Sn&eforhold"), eSneforhold,
           unitLabel(QStringLiteral("1: Intet sne   2: Pletvis sne   3: Sammenhængende snedække"), page));
    addRow(QStringLiteral("&Vindstyrke"), eVindstyrke, unitLabel(QStringLiteral("m/s"), page));
    addRow(QStringLiteral("S&igt"), eSigt, unitLabel(QStringLiteral("km."), page));
    // The Beaufort link sits in the box column under the weather rows, with no label beside it.
    grid->addWidget(lblBeaufort, row++, 1);
    auto* commentLabel = new QLabel(QStringLiteral("&Kommentar"), page);
    commentLabel->setBuddy(mKommentar);
    grid->addWidget(commentLabel, row, 0, Qt::AlignTop);
    grid->addWidget(mKommentar, row, 1);
    grid->setColumnStretch(1, 1);

    mRegler = new QPlainTextEdit(QString::fromUtf8(SurveyRules), page);
    mRegler->setReadOnly(true);
    mRegler->setFocusPolicy(Qt::NoFocus);
    // The rules box is capped at about 36 average characters wide, so the grid, added with stretch
    // 1, gets the remaining width.
    mRegler->setMaximumWidth(mRegler->fontMetrics().averageCharWidth() * 36);
    mRegler->setFrameShape(QFrame::NoFrame);
    QPalette palette = mRegler->palette();
    // Base is painted with the window colour so the read-only rules text reads like a label, not
    // an input box.
    palette.setColor(QPalette::Base, palette.color(QPalette::Window));
    mRegler->setPalette(palette);

    auto* body = new QHBoxLayout;
    body->addLayout(grid, 1);
    body->addWidget(mRegler);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(routeBox);
    layout->addLayout(body, 1);
    return page;
}

QWidget* TfrmTaelling::buildHabitatPage() {
    auto* page = new QWidget(this);
    lvHabitat = new vak::ListGrid(page);
    // The first column holds the point number, followed by one column per habitat title from
    // PktHabitats.
    lvHabitat->setColumns(QStringList{QStringLiteral("Punkt")} + PktHabitats::ColumnTitles());
    // Every title shows whole.
    const QStringList titles = QStringList{QStringLiteral("Punkt")} + PktHabitats::ColumnTitles();
    int width = 0;
    for (int column = 0; column < titles.size(); ++column) {
        const int columnWidth = lvHabitat->header()->fontMetrics().horizontalAdvance(titles[column]) + 18;
        lvHabitat->setColumnWidth(column, columnWidth);
        width += columnWidth;
        if (column > 0)
            lvHabitat->setColumnAlignment(column, Qt::AlignCenter);
    }
    // The last section would otherwise stretch past its measured width.
    lvHabitat->header()->setStretchLastSection(false);
    lvHabitat->setMinimumWidth(width + 2 * lvHabitat->frameWidth() + 4);
    // Enter opens the habitat dialog here, also where Enter otherwise moves on like Tab.
    lvHabitat->setProperty("vakEnterActivates", true);
    // The form filters the grid's key presses so that Ctrl+1-9 and Alt+1-9 reach habitatKey before
    // the grid handles them.
    lvHabitat->installEventFilter(this);
    // A row activated in the grid opens the habitat dialog for that row through EditHabitats.
    connect(lvHabitat, &vak::ListGrid::rowActivated, this, [this](int row) { EditHabitats(row); });

    auto* keys = new QLabel(QStringLiteral("Ctrl+1-9 = Indsæt et \"X\"    Alt+1-9 = Fjern et \"X\""), page);
    auto* ditto = new QLabel(QStringLiteral("Ctrl+D = Kopier forrige linie"), page);
    auto* four = new QLabel(QStringLiteral("Bemærk at der for hvert punkt skal sættes 4 krydser"), page);
    lblHint = new QLabel(QStringLiteral("Hvis naturtypen er ændret på et punkt, kan du markere punktet og flytte det "
                                        "nødvendige antal X'er - er naturtypen uændret på alle punkter, kan du blot "
                                        "trykke på <næste>"),
                         page);
    lblHint->setWordWrap(true);
    lblHint->setTextFormat(Qt::PlainText);
    lblNotice = new QLabel(QStringLiteral("Uændrede naturtyper?"), page);
    QFont bold = lblNotice->font();
    bold.setBold(true);
    lblNotice->setFont(bold);
    QPalette palette = lblNotice->palette();
    palette.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    lblNotice->setPalette(palette);
    // Hidden at build time. OpenCount shows the notice only over habitats preloaded from the
    // latest count, and showHabitats hides the notice and the hint once a row has changed.
    lblNotice->hide();

    auto* keyLines = new QHBoxLayout;
    keyLines->addWidget(keys);
    keyLines->addStretch();
    keyLines->addWidget(ditto);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(lvHabitat, 1);
    layout->addLayout(keyLines);
    layout->addWidget(four);
    layout->addWidget(lblNotice);
    layout->addWidget(lblHint);
    return page;
}

QWidget* TfrmTaelling::buildSpeciesPage() {
    auto* page = new QWidget(this);
    dbgArter = new vak::DBGrid(page);
    // Together with speciesGridKey, this keeps the grid from adding rows; species are added only
    // through btnTilfoejArt.
    dbgArter->setAppendAllowed(false);
    dbgArter->setFrozenColumns(2);
    // The hook returns true when it has consumed the key, and then the grid does not handle it.
    dbgArter->onKeyDown = [this](QKeyEvent& event) { return speciesGridKey(event); };
    // Numbers above 0 stand out.
    dbgArter->onCellStyle = [](const vak::Field& field, int row, vak::CellAppearance& look) {
        // Only the per-point count fields, whose names start with "Antal" in any letter case, are
        // styled.
        if (!field.fieldName().startsWith(QStringLiteral("Antal"), Qt::CaseInsensitive))
            return;
        // The value is read at the painted row, not at the table's current record, so each row is
        // styled by its own count. Values that convert to 0 or less keep the normal font.
        if (field.dataSet()->valueAt(row, field).toLongLong() > 0)
            look.font.setBold(true);
    };

    auto* sortBox = new QGroupBox(QStringLiteral("Sortering"), page);
    rbAlfabetisk = new QRadioButton(QStringLiteral("Alfabetisk"), sortBox);
    rbSystematisk = new QRadioButton(QStringLiteral("Systematisk"), sortBox);
    // Systematisk is checked before the toggled handlers are connected, so this starting choice
    // does not call setIndexName.
    rbSystematisk->setChecked(true);
    auto* sortLayout = new QVBoxLayout(sortBox);
    sortLayout->addWidget(rbAlfabetisk);
    sortLayout->addWidget(rbSystematisk);
    // The species table's index is switched inside attempt. If the switch fails, the error dialog
    // is shown and the radio button stays checked anyway.
    auto sortBy = [this](const QString& index) { attempt([this, index] { m_entry.Species().setIndexName(index); }); };
    // A toggle fires for the button turned off as well as the one turned on; only the one turned
    // on acts.
    connect(rbAlfabetisk, &QRadioButton::toggled, this, [sortBy](bool on) {
        if (on)
            sortBy(QStringLiteral("ArtNavn"));
    });
    connect(rbSystematisk, &QRadioButton::toggled, this, [sortBy](bool on) {
        if (on)
            sortBy(QStringLiteral("Artnr"));
    });

    auto* navigationBox = new QGroupBox(QStringLiteral("Navigering:"), page);
    rbVandret = new QRadioButton(QStringLiteral("Vandret"), navigationBox);
    rbLodret = new QRadioButton(QStringLiteral("Lodret"), navigationBox);
    // Vertical navigation is the default. speciesGridKey reads rbLodret on each key press, so a
    // change takes effect at once.
    rbLodret->setChecked(true);
    auto* navigationLayout = new QVBoxLayout(navigationBox);
    navigationLayout->addWidget(rbVandret);
    navigationLayout->addWidget(rbLodret);

    btnTilfoejArt = new vak::GradientButton(QStringLiteral("Tilføj art"), page);
    btnFjernArt = new vak::GradientButton(QStringLiteral("Fjern art"), page);
    connect(btnTilfoejArt, &QPushButton::clicked, this, [this] { ActTilfoejArtExecute(); });
    connect(btnFjernArt, &QPushButton::clicked, this, [this] { ActFjernArtExecute(); });
    // Kept hidden. It only receives the species number that the lookup form writes, which
    // ActTilfoejArtExecute then reads.
    eNyArt = new QLineEdit(page);
    eNyArt->hide();

    auto* side = new QVBoxLayout;
    side->addWidget(sortBox);
    side->addWidget(navigationBox);
    side->addSpacing(12);
    side->addWidget(btnTilfoejArt);
    side->addWidget(btnFjernArt);
    side->addStretch();
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(dbgArter, 1);
    layout->addLayout(side);
    return page;
}

QWidget* TfrmTaelling::buildFinishPage() {
    auto* page = new QWidget(this);
    auto* grid = new QGridLayout;
    // Adds one finishing-task row: a button in column 0, wide enough for the longest caption plus
    // 40 pixels, and a word-wrapped explanation in column 1.
    auto task = [&](const QString& caption, const QString& memo, int row) {
        auto* button = new vak::GradientButton(caption, page);
        button->setMinimumWidth(button->fontMetrics().horizontalAdvance(QStringLiteral("Vaktavle obs")) + 40);
        auto* text = new QLabel(memo, page);
        text->setWordWrap(true);
        grid->addWidget(button, row, 0, Qt::AlignTop);
        grid->addWidget(text, row, 1);
        return button;
    };
    btnAccepter =
        task(QStringLiteral("Acceptér"), QStringLiteral("Tællingen gemmes, og kan efterfølgende uploades."), 0);
    btnUdskriv = task(QStringLiteral("Udskriv"), QStringLiteral("Tællingen udskrives."), 1);
    btnUpload = task(QStringLiteral("Upload"),
                     QStringLiteral("Indsend tællingen til VAK via Internettet, (Observationerne kan ikke ændres "
                                    "efterfølgende)."),
                     2);
    btnVaktavleObs = task(QStringLiteral("Vaktavle obs"),
                          QStringLiteral("Der startes en guide, der overfører tællingens observationer til almindelige "
                                         "Vaktavle-observationer."),
                          3);
    grid->setColumnStretch(1, 1);
    grid->setVerticalSpacing(14);
    connect(btnAccepter, &QPushButton::clicked, this, [this] { btnAccepterClick(); });
    connect(btnUdskriv, &QPushButton::clicked, this, [this] { btnUdskrivClick(); });
    connect(btnUpload, &QPushButton::clicked, this, [this] { btnUploadClick(); });
    connect(btnVaktavleObs, &QPushButton::clicked, this, [this] { btnVaktavleObsClick(); });
    // Upload and the conversion start disabled; saveCount enables them after a successful save.
    btnUpload->setEnabled(false);
    btnVaktavleObs->setEnabled(false);

    auto* bar = new vak::GradientProgressBar(page);
    bar->setStep(1);
    // The progress bar's range and value are set from SaveCount's progress callback in saveCount.
    ProgressBar = bar;
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch();
    layout->addWidget(ProgressBar);
    return page;
}

// The page number must be a valid stack index; PageHeaders is indexed with it unchecked. The
// wizard buttons are updated before the focus moves to the page's first control.
void TfrmTaelling::showPage(int page) {
    Pages->setCurrentIndex(page);
    lblTitle->setText(QString::fromUtf8(PageHeaders[page].first));
    lblDescription->setText(QString::fromUtf8(PageHeaders[page].second));
    UpdateWizardButtons();
    // The focus goes to the page's first control only if that control is enabled. On a locked
    // general page eDato is disabled, so the focus stays where it was.
    QWidget* first = page == pgGenerelt     ? static_cast<QWidget*>(eDato)
                     : page == pgNaturtyper ? static_cast<QWidget*>(lvHabitat)
                     : page == pgArter      ? static_cast<QWidget*>(dbgArter)
                                            : static_cast<QWidget*>(btnAccepter);
    if (first->isEnabled())
        first->setFocus();
}

bool TfrmTaelling::checkFocusedBox() {
    // The wizard buttons take no focus, so a weather box still holds the focus when Næste is
    // clicked and its focus-out check has not run. This runs the same check explicitly. Any other
    // focused widget passes.
    if (auto* box = dynamic_cast<WeatherEdit*>(QApplication::focusWidget()))
        return box->CheckExit();
    return true;
}
