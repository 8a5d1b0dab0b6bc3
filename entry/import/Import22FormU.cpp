// The wizard's window: its pages, task list, guide texts, buttons and closing. What the pages do is in
// Import22FormSteps.cpp.
#include "entry/import/Import22FormU.h"

#include "core/ContextHelp.h"
#include "core/datamodule/DataModuleU.h"
#include "entry/import/Import22ErrorList.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPrinter>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTextBrowser>
#include <QTreeWidget>
#include <QUrl>
#include <QVBoxLayout>

namespace {

// The href the guide gives to "[F1]"; because memGuide does not follow links itself, anchorClicked
// compares the clicked URL with this value and opens help topic HelpContext only on a match.
const QString HelpLink = QStringLiteral("help:f1");

// One entry per page. The task text goes into the task list, and the header and subHeader go into
// the white header; an empty subHeader hides its label.
struct PageTexts {
    const char* task;
    const char* header;
    const char* subHeader;
};

// Indexed by Page value, so the order must match the Page enum and the order in which
// buildControls adds the pages to Pages. buildControls also makes one task row per entry, and the
// task list's height is computed from this count.
const PageTexts Texts[] = {
    {"Valg af fil", "Valg af fil", "Vælg her hvilken fil, der skal importeres"},
    {"Sammenkod observatører", "Sammenkod observatører",
     "Angiv her hvikle initialer, der modsvarer en Vaktavle3-obserkode"},
    {"Start konvertering", "Start konvertering", ""},
    {"Godkend/fortryd konvertering", "Godkend/fortryd konvertering", ""},
};

// The task list's marks: a tick for a task done, an arrow for the current one, nothing for later ones.
QIcon taskIcon(int state) {
    // State below zero draws a green tick (task done), zero fills a dark arrow (current task), and
    // any positive state leaves the 16x16 pixmap fully transparent, a blank mark the same size as
    // the others.
    QPixmap pixmap(16, 16);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (state < 0) {
        painter.setPen(QPen(QColor(0x2E, 0x7D, 0x32), 2.2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.drawPolyline(QPolygonF({QPointF(3, 8.5), QPointF(6.5, 12), QPointF(13, 4)}));
    } else if (state == 0) {
        QPainterPath arrow;
        arrow.moveTo(4, 3);
        arrow.lineTo(12, 8);
        arrow.lineTo(4, 13);
        arrow.closeSubpath();
        painter.fillPath(arrow, QColor(0x48, 0x5F, 0x6A));
    }
    return QIcon(pixmap);
}

// A read-only, right-aligned counter that starts at "0". It is as wide as eight digits plus 12
// pixels for the frame and margins.
QLineEdit* counterBox(QWidget* parent) {
    auto* box = new QLineEdit(QStringLiteral("0"), parent);
    box->setReadOnly(true);
    box->setAlignment(Qt::AlignRight);
    box->setFixedWidth(box->fontMetrics().horizontalAdvance(QStringLiteral("00000000")) + 12);
    return box;
}

// Range 0..1 at value 0, so the bar shows empty until a real range is set for a read or
// conversion.
vak::GradientProgressBar* progressBar(QWidget* parent) {
    auto* bar = new vak::GradientProgressBar(parent);
    bar->setRange(0, 1);
    bar->setValue(0);
    return bar;
}

vak::GradientButton* button(const QString& text, QWidget* parent) {
    auto* b = new vak::GradientButton(text, parent);
    // Enter in the file box reads the file; it must not press a button.
    b->setAutoDefault(false);
    b->setDefault(false);
    return b;
}

} // namespace

// m_staging is declared before m_reader in the class, so it is constructed first and is already
// valid when m_reader receives a reference to it. The controls are built before ShowPage, which
// writes into the labels and Pages. CheckPendingConversion runs only after page A is shown.
TImport22Form::TImport22Form(TVakDataModule& dataModule, QWidget* owner)
    : vak::Form(owner), m_dm(dataModule), m_staging(dataModule), m_reader(dataModule, m_staging) {
    setObjectName(QStringLiteral("Import22Form"));
    setCaption(QStringLiteral("Konvertering af observationer"));
    SetHelpContext(this, HelpContext);
    buildControls();
    ShowPage(PageFile);
    CheckPendingConversion();
    // Only hidden when it closes, the window lives as long as the data module it works on.
    connect(&dataModule, &QObject::destroyed, this, [this] { delete this; });
}

// Defined here, where QPrinter is a complete type, because the header only forward-declares it for
// the unique_ptr.
TImport22Form::~TImport22Form() = default;

// One QString per guide line, and an empty QString is a blank line. Only the page A text contains
// the literal "[F1]" that updateTasksAndGuide turns into a help link; the other pages write
// "(F1)", which stays plain text.
QStringList TImport22Form::GuideText(Page page) {
    const QString quote = QStringLiteral("\"");
    switch (page) {
    case PageFile:
        return {QStringLiteral("Vælg filen der skal konverteres."),
                QString(),
                QStringLiteral("Der understøttes 2 filtyper:"),
                QStringLiteral("1. Vak-filer. Dvs. filer, der er udlæst fra Vaktavle 2.1 eller 2.2"),
                QStringLiteral("2. Txt-filer e.l., som opfylder ") + quote + QStringLiteral("VK3-import-standarden") +
                    quote +
                    QStringLiteral(". Dette er filer fra andre systemer, der er formateret efter de officielle "
                                   "Vaktavle3-definitioner (Se online-hjælpen)"),
                QString(),
                QStringLiteral("Se online-hjælpen [F1] for yderligere informationer."),
                QString(),
                QStringLiteral("(Opdages der fejl under konverteringen vil disse blive listet i fejllisten nederst i "
                               "vinduet.)")};
    case PageObservers:
        return {QStringLiteral("Her sammenkodes initialerne fra den gamle Vaktavle med obserkoden i Vaktavle 3. "
                               "Programmet husker denne sammenkodning, så man ikke skal sammenkode de enkelte "
                               "observatører mere end een gang."),
                QStringLiteral("(Se online-hjælpen (F1) for yderligere informationer")};
    case PageConvert:
        return {QStringLiteral("Observationerne er nu klar til at blive indlæst i den aktive database."),
                QStringLiteral("(I tilfælde af alvorlige fejl annulleres konverteringen)"),
                QStringLiteral("Se online-hjælpen (F1) for yderligere informationer")};
    case PageFinish:
        return {QStringLiteral("- Hvis observationerne ønskes gennemset inden det besluttes om konverteringen er "
                               "tilfredsstillende afsluttes dette vindue ved klik på [Afslut]. Når observationerne "
                               "er gennemset kan der vendes tilbage til dette billede, hvorefter konverteringen kan "
                               "godkendes eller fortrydes."),
                QStringLiteral("- Såfremt konverteringen er gennemført tilfredsstillende markeres [Godkend "
                               "konverteringen]. (De konverterede observationer gemmes endeligt, og konverteringen "
                               "kan ikke fortrydes."),
                QStringLiteral("- Er konverteringen ikke sket tilfredsstilllende markeres [Fortryd konverteringen]. "
                               "(De konverterede observationer slettes)"),
                QString(),
                QStringLiteral("Klik til sidst på [Udfør] for at afslutte/godkende eller fortryde"),
                QStringLiteral("Se online-hjælpen (F1) for yderligere informationer")};
    }
    // Reached only for a value outside the enum, which gives an empty guide.
    return {};
}

// Creates every widget member. The left column has a fixed width (task list and guide), and the
// right column takes all stretch (header, pages, error list), with the status line and the three
// wizard buttons below both.
void TImport22Form::buildControls() {
    // Left: the tasks and the guide.
    pnlTasks = new vak::GradientPanel(this);
    pnlTasks->setText(QStringLiteral(" Opgaver"));
    pnlTasks->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    QFont bold = pnlTasks->font();
    bold.setBold(true);
    pnlTasks->setFont(bold);
    // One text line plus 10 pixels, so the bold caption fits without the panel growing.
    pnlTasks->setFixedHeight(pnlTasks->fontMetrics().height() + 10);
    lstTasks = new QListWidget(this);
    lstTasks->setSelectionMode(QAbstractItemView::NoSelection);
    lstTasks->setFocusPolicy(Qt::NoFocus);
    lstTasks->setFrameShape(QFrame::NoFrame);
    lstTasks->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    lstTasks->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    int tasksWidth = 0;
    for (const PageTexts& texts : Texts) {
        auto* item = new QListWidgetItem(QString::fromUtf8(texts.task), lstTasks);
        item->setSizeHint(QSize(-1, fontMetrics().height() + 8));
        tasksWidth = std::max(tasksWidth, fontMetrics().horizontalAdvance(item->text()));
    }
    lstTasks->setFixedHeight(int(std::size(Texts)) * (fontMetrics().height() + 8) + 6);
    memGuide = new QTextBrowser(this);
    memGuide->setOpenLinks(false);
    memGuide->setFocusPolicy(Qt::NoFocus);
    // Clicking a link only opens help when it is the F1 link; no other URL does anything.
    connect(memGuide, &QTextBrowser::anchorClicked, this, [](const QUrl& url) {
        if (url.toString() == HelpLink)
            ShowHelpTopic(HelpContext);
    });
    auto* left = new QVBoxLayout;
    left->setSpacing(0);
    left->addWidget(pnlTasks);
    left->addWidget(lstTasks);
    left->addSpacing(6);
    left->addWidget(memGuide, 1);
    auto* leftFrame = new QFrame(this);
    leftFrame->setLayout(left);
    left->setContentsMargins(0, 0, 0, 0);
    // The wider of the longest task plus 44 pixels (icon and padding) and 34 'x' widths. For
    // example, a 180-pixel task and a 7-pixel 'x' give max(224, 238) = 238.
    leftFrame->setFixedWidth(std::max(tasksWidth + 44, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 34));

    // Right: the header, the pages and the error list.
    auto* header = new QFrame(this);
    header->setAutoFillBackground(true);
    QPalette white = header->palette();
    white.setColor(QPalette::Window, Qt::white);
    header->setPalette(white);
    header->setFrameShape(QFrame::StyledPanel);
    lblHeader = new QLabel(header);
    QFont headerFont = lblHeader->font();
    headerFont.setBold(true);
    // The header title is bold and 1.2 times the normal point size.
    headerFont.setPointSizeF(headerFont.pointSizeF() * 1.2);
    lblHeader->setFont(headerFont);
    lblSubHeader = new QLabel(header);
    lblSubHeader->setWordWrap(true);
    auto* headerLayout = new QVBoxLayout(header);
    headerLayout->addWidget(lblHeader);
    headerLayout->addWidget(lblSubHeader);

    // Added in Page order: CurrentPage and ShowPage convert between stack index and Page directly,
    // so inserting a page elsewhere would shift every later page.
    Pages = new QStackedWidget(this);
    Pages->addWidget(buildFilePage());
    Pages->addWidget(buildObserverPage());
    Pages->addWidget(buildConvertPage());
    Pages->addWidget(buildFinishPage());

    lblErrors = new QLabel(QStringLiteral("Fejl-liste:"), this);
    ErrorList = new TImport22ErrorList(this);
    lblErrors->setBuddy(ErrorList);
    // A locality clicked in the error list arrives as its record id.
    connect(ErrorList, &TImport22ErrorList::localityClicked, this,
            [this](qint64 recId) { ErrorListLocalityClick(recId); });
    btnPrint = button(QStringLiteral("&Print"), this);
    connect(btnPrint, &QPushButton::clicked, this, [this] { btnPrintClick(); });
    auto* errorHead = new QHBoxLayout;
    errorHead->addWidget(lblErrors);
    errorHead->addStretch(1);
    errorHead->addWidget(btnPrint);

    auto* right = new QVBoxLayout;
    right->addWidget(header);
    // Pages and error list share the extra height 3 to 2.
    right->addWidget(Pages, 3);
    right->addLayout(errorHead);
    right->addWidget(ErrorList, 2);

    auto* body = new QHBoxLayout;
    body->addWidget(leftFrame);
    body->addLayout(right, 1);

    StatusLine = new QLabel(this);
    StatusLine->setFrameShape(QFrame::StyledPanel);
    StatusLine->setFrameShadow(QFrame::Sunken);
    // A minimum width of 1 lets the layout shrink the label, so a long status message does not
    // widen the window.
    StatusLine->setMinimumWidth(1);
    btnClose = button(QStringLiteral("&Afslut"), this);
    btnBack = button(QStringLiteral("&Tilbage"), this);
    btnNext = button(QStringLiteral("&Næste"), this);
    connect(btnClose, &QPushButton::clicked, this, [this] { Close(); });
    connect(btnBack, &QPushButton::clicked, this, [this] { btnBackClick(); });
    connect(btnNext, &QPushButton::clicked, this, [this] { btnNextClick(); });
    // Lets eventFilter swallow double clicks on this button.
    btnNext->installEventFilter(this);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StatusLine, 1);
    bottom->addSpacing(8);
    bottom->addWidget(btnClose);
    bottom->addWidget(btnBack);
    bottom->addWidget(btnNext);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(body, 1);
    layout->addLayout(bottom);
    // At least 760x540 pixels, larger with bigger fonts (118 'x' widths by 36 text lines).
    resize(std::max(760, fontMetrics().horizontalAdvance(QLatin1Char('x')) * 118),
           std::max(540, fontMetrics().height() * 36));
}

QWidget* TImport22Form::buildFilePage() {
    auto* page = new QWidget(this);
    lblFileName = new QLabel(QStringLiteral("&Filnavn"), page);
    edtFileName = new QLineEdit(page);
    lblFileName->setBuddy(edtFileName);
    // editingFinished fires on Enter and on losing focus, so leaving the box also runs
    // edtFileNameExit.
    connect(edtFileName, &QLineEdit::editingFinished, this, [this] { edtFileNameExit(); });
    btnBrowse = button(QStringLiteral("..."), page);
    // Only as wide as "..." plus 20 pixels.
    btnBrowse->setFixedWidth(btnBrowse->fontMetrics().horizontalAdvance(QStringLiteral("...")) + 20);
    connect(btnBrowse, &QPushButton::clicked, this, [this] { btnBrowseClick(); });
    auto* file = new QHBoxLayout;
    file->addWidget(edtFileName, 1);
    file->addWidget(btnBrowse);

    edtObservations = counterBox(page);
    edtSpecies = counterBox(page);
    edtObservers = counterBox(page);
    pbLines = progressBar(page);
    pbFields = progressBar(page);
    pbTransfer = progressBar(page);

    // The file box, the three counters on one line, and the progress bars under them across the page.
    auto* grid = new QGridLayout;
    grid->addWidget(lblFileName, 0, 0);
    grid->addLayout(file, 0, 1);
    // Rows 1 and 3 stay empty as 8-pixel gaps between the file line, the counters and the bars.
    grid->setRowMinimumHeight(1, 8);
    auto* counters = new QHBoxLayout;
    const struct {
        const char* text;
        QLineEdit* counter;
    } counterRows[] = {
        {"Antal observationer:", edtObservations}, {"Antal arter", edtSpecies}, {"Antal observatører:", edtObservers}};
    for (const auto& c : counterRows) {
        // A 16-pixel gap goes before each counter group except the first.
        if (c.counter != edtObservations)
            counters->addSpacing(16);
        counters->addWidget(new QLabel(QString::fromUtf8(c.text), page));
        counters->addSpacing(6);
        counters->addWidget(c.counter);
    }
    counters->addStretch(1);
    // The counters span both grid columns, under label and file box.
    grid->addLayout(counters, 2, 0, 1, 2);
    grid->setRowMinimumHeight(3, 8);
    const struct {
        const char* text;
        vak::GradientProgressBar* bar;
    } barRows[] = {{"Kontrol af linier:", pbLines},
                   {"Kontrol af datafelter:", pbFields},
                   {"Overførsel til temporært format:", pbTransfer}};
    // The bars fill rows 4 to 6, after the spacer row 3, with labels in column 0 and bars in
    // column 1.
    int row = 4;
    for (const auto& b : barRows) {
        grid->addWidget(new QLabel(QString::fromUtf8(b.text), page), row, 0);
        grid->addWidget(b.bar, row, 1);
        ++row;
    }
    // Column 1 takes all extra width, so the file box and bars widen with the window.
    grid->setColumnStretch(1, 1);
    grid->setHorizontalSpacing(10);
    auto* layout = new QVBoxLayout(page);
    layout->addLayout(grid);
    layout->addStretch(1);
    return page;
}

QWidget* TImport22Form::buildObserverPage() {
    auto* page = new QWidget(this);
    lvObservers = new QTreeWidget(page);
    lvObservers->setColumnCount(2);
    lvObservers->setHeaderLabels({QStringLiteral("Initial (2.2/2.1)"), QStringLiteral("Obserkode")});
    lvObservers->setRootIsDecorated(false);
    lvObservers->setAllColumnsShowFocus(true);
    // Both columns share the width equally.
    lvObservers->header()->setSectionResizeMode(QHeaderView::Stretch);
    // Lets eventFilter turn Return/Enter on the list into an edit.
    lvObservers->installEventFilter(this);
    // A double click on a row edits it just like "&Ret valgte".
    connect(lvObservers, &QTreeWidget::itemDoubleClicked, this, [this] { btnEditObserverClick(); });
    btnEditObserver = button(QStringLiteral("&Ret valgte"), page);
    btnResetObserver = button(QStringLiteral("&Nulstil"), page);
    connect(btnEditObserver, &QPushButton::clicked, this, [this] { btnEditObserverClick(); });
    connect(btnResetObserver, &QPushButton::clicked, this, [this] { btnResetObserverClick(); });
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(btnEditObserver);
    buttons->addWidget(btnResetObserver);
    buttons->addStretch(1);
    auto* layout = new QHBoxLayout(page);
    layout->addWidget(lvObservers, 1);
    layout->addLayout(buttons);
    return page;
}

QWidget* TImport22Form::buildConvertPage() {
    auto* page = new QWidget(this);
    pbConvert = progressBar(page);
    lblConvertCount = new QLabel(QStringLiteral("0/0"), page);
    // Wide enough for six-digit done/total counts.
    lblConvertCount->setMinimumWidth(lblConvertCount->fontMetrics().horizontalAdvance(QStringLiteral("000000/000000")));
    lblConvertCount->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    auto* bar = new QHBoxLayout;
    bar->addWidget(pbConvert, 1);
    bar->addWidget(lblConvertCount);
    auto* layout = new QVBoxLayout(page);
    layout->addSpacing(12);
    layout->addLayout(bar);
    layout->addStretch(1);
    return page;
}

QWidget* TImport22Form::buildFinishPage() {
    auto* page = new QWidget(this);
    gbFinish = new QGroupBox(QStringLiteral("Afslutning"), page);
    rbApprove = new QRadioButton(QStringLiteral("Godkend konverteringen"), gbFinish);
    rbDiscard = new QRadioButton(QStringLiteral("Fortryd konvertreingen"), gbFinish);
    auto* group = new QVBoxLayout(gbFinish);
    group->addWidget(rbApprove);
    group->addWidget(rbDiscard);
    auto* layout = new QVBoxLayout(page);
    layout->addWidget(gbFinish);
    layout->addStretch(1);
    return page;
}

bool TImport22Form::eventFilter(QObject* watched, QEvent* event) {
    // A double click on "Næste" is one step: its second press would act on the page the first one
    // opened (on the last page, "Udfør" without a choice).
    if (watched == btnNext && event->type() == QEvent::MouseButtonDblClick)
        return true;
    // Return or Enter without modifiers edits the selected observer and is consumed, so the tree
    // does not handle the key too. Any other key, or one with modifiers, passes on to the base
    // filter.
    if (watched == lvObservers && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter) && key->modifiers() == Qt::NoModifier) {
            btnEditObserverClick();
            return true;
        }
    }
    return vak::Form::eventFilter(watched, event);
}

// The stack index converted directly to Page, which holds only because pages were added in enum
// order.
TImport22Form::Page TImport22Form::CurrentPage() const {
    return Page(Pages->currentIndex());
}

void TImport22Form::ShowPage(Page page) {
    // The index must change first: updateTasksAndGuide and updateButtons read CurrentPage rather
    // than the argument.
    Pages->setCurrentIndex(page);
    const PageTexts& texts = Texts[page];
    lblHeader->setText(QString::fromUtf8(texts.header));
    lblSubHeader->setText(QString::fromUtf8(texts.subHeader));
    // Pages C and D have an empty subHeader, so their header shows only the title.
    lblSubHeader->setVisible(*texts.subHeader != '\0');
    updateTasksAndGuide();
    updateButtons();
}

void TImport22Form::updateTasksAndGuide() {
    const int current = CurrentPage();
    for (int i = 0; i < lstTasks->count(); ++i) {
        QListWidgetItem* item = lstTasks->item(i);
        // Earlier tasks get a tick, the current one an arrow and bold text, and later ones a blank
        // mark. On PageConvert (2), tasks 0 and 1 are ticked, 2 is marked, and 3 is blank.
        item->setIcon(taskIcon(i < current ? -1 : i == current ? 0 : 1));
        QFont font = lstTasks->font();
        font.setBold(i == current);
        item->setFont(font);
    }
    QString html;
    for (const QString& line : GuideText(CurrentPage())) {
        // Escaping comes before inserting the anchor, so the link markup survives while any '<' or
        // '&' in the guide text shows literally.
        QString text = line.toHtmlEscaped();
        text.replace(QStringLiteral("[F1]"), QStringLiteral("<a href=\"%1\">[F1]</a>").arg(HelpLink));
        // An empty line becomes a non-breaking space so its zero-margin paragraph still takes a
        // line's height.
        html += QStringLiteral("<p style=\"margin:0\">") + (text.isEmpty() ? QStringLiteral("&nbsp;") : text) +
                QStringLiteral("</p>");
    }
    memGuide->setHtml(html);
}

void TImport22Form::updateButtons() {
    const Page page = CurrentPage();
    // On the last page the forward button reads "Udfør".
    btnNext->setText(page == PageFinish ? QStringLiteral("&Udfør") : QStringLiteral("&Næste"));
    // Back is off on the first page and whenever m_backAllowed is cleared.
    btnBack->setEnabled(page != PageFile && m_backAllowed);
    // The file box's state is re-evaluated on every page change as well.
    updateFileChoice();
}

void TImport22Form::btnBackClick() {
    // There is no page before page A.
    if (CurrentPage() == PageFile)
        return;
    ShowPage(Page(CurrentPage() - 1));
}

// The form is hidden rather than destroyed, so the task marks and guide are rebuilt each time it
// is shown again.
void TImport22Form::FormShow() {
    updateTasksAndGuide();
}

void TImport22Form::FormCloseQuery(bool& canClose) {
    // A read or a conversion lets the window's messages run; it cannot close under them.
    canClose = !m_busy;
}

void TImport22Form::FormClose(vak::CloseAction& action) {
    // Closing only hides the window.
    action = vak::CloseAction::Hide;
    // Staged rows are kept while a conversion is in progress, and nothing is emptied when the
    // staging was never set up.
    if (!m_conversionInProgress && m_stagingSetUp) {
        try {
            m_staging.EmptyImportTable();
        } catch (const std::exception&) {
            // The next read empties it again.
        }
    }
}

// Created on first use at high resolution and kept for the form's lifetime, so printer choices
// carry over between prints.
QPrinter& TImport22Form::Printer() {
    if (!m_printer)
        m_printer = std::make_unique<QPrinter>(QPrinter::HighResolution);
    return *m_printer;
}
