/*
 * Builds the frameless window that serves both as the start-up splash and as the About box: a
 * painted title band holding the version field, credit texts, a system-information memo, a status
 * panel, a hidden close row and a gauge along the bottom edge. Start-up code feeds it through
 * AddStatusLine and the gauge setters, while StartTimers lets Timer2 step the gauge every 100 ms
 * and Timer1 close the window after 1700 ms and emit mainWindowDue once. Closing only hides the
 * form, and with a debugger attached or Ctrl held it also writes the status lines to debug.txt.
 * ShowAboutControls turns the same window into the About box.
 */
#include "core/AboutFormU.h"

#include "core/ContextHelp.h"
#include "core/HouseImages.h"
#include "core/VakMessages.h"
#include "core/datamodule/DataModuleHelpers.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/util/SafeSaveFile.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QScreen>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>
#include <QWindow>

// Global splash instance; it stays null until start-up creates the form.
TVakAboutForm* VakAboutForm = nullptr;

namespace {

const QColor kBandFrom(0xb9, 0xcd, 0xd0);
const QColor kBandTo(0x76, 0x9b, 0xa3);
const QColor kStatusBack(0x50, 0x6f, 0x76);
constexpr int kBandHeight = 118;
// X where the product name and the band's layout start, right of the emblem, which is drawn at x
// 14 to 18.
constexpr int kTitleLeft = 120;
// The design size; larger fonts make the window grow.
constexpr int kWidth = 532;
constexpr int kHeight = 421;

// The title band: a horizontal gradient with the emblem and the product name; its controls sit in
// its layout below the name.
class TitleBand : public QWidget {
public:
    // The gradient covers every pixel in paintEvent, so the opaque-paint attribute lets Qt skip
    // clearing the background first.
    explicit TitleBand(QWidget* parent) : QWidget(parent) {
        setAttribute(Qt::WA_OpaquePaintEvent);
        setMinimumHeight(kBandHeight);
    }

    static QFont titleFont(const QFont& base) {
        QFont title = base;
        title.setPointSize(26);
        title.setBold(true);
        return title;
    }
    // The product name's box: beside the emblem, from the top.
    QRect titleRect() const {
        // Spans to 10 px short of the right edge, and its height is the title font's line height
        // plus 12 so the bold 26 pt text fits with margin.
        return QRect(kTitleLeft, 12, width() - kTitleLeft - 10, QFontMetrics(titleFont(font())).height() + 12);
    }
    QSize minimumSizeHint() const override {
        // The band may not shrink below the width the title needs at the current font, plus 14 px,
        // nor below kBandHeight.
        const int title = kTitleLeft + QFontMetrics(titleFont(font())).horizontalAdvance(QStringLiteral("Vaktavlen 3"));
        return QWidget::minimumSizeHint().expandedTo(QSize(title + 14, kBandHeight));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        QLinearGradient gradient(0, 0, width(), 0);
        gradient.setColorAt(0, kBandFrom);
        gradient.setColorAt(1, kBandTo);
        p.fillRect(rect(), gradient);
        // The emblem and the title are each drawn twice, first offset by 4 px and 2 px in the
        // darker colour as a shadow and then in white on top; swapping the order would hide the
        // white layer.
        p.drawPixmap(18, 14, BirdPicture(84, QColor(0x48, 0x5f, 0x6a)));
        p.drawPixmap(14, 10, BirdPicture(84, Qt::white));
        p.setFont(titleFont(font()));
        const QRect title = titleRect();
        p.setPen(QColor(0x48, 0x5f, 0x6a));
        p.drawText(title.translated(2, 2), Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vaktavlen 3"));
        p.setPen(Qt::white);
        p.drawText(title, Qt::AlignLeft | Qt::AlignVCenter, QStringLiteral("Vaktavlen 3"));
        p.setPen(QColor(0x48, 0x5f, 0x6a));
        // A one-pixel dark line closes the band against the black body below.
        p.drawLine(0, height() - 1, width(), height() - 1);
    }
};

QLabel* makeLabel(QWidget* parent, const QString& text, const QColor& color) {
    auto* label = new QLabel(text, parent);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, color);
    label->setPalette(pal);
    return label;
}

// A box that keeps its place in the layout while it is hidden.
void keepPlace(QWidget* widget) {
    QSizePolicy policy = widget->sizePolicy();
    policy.setRetainSizeWhenHidden(true);
    widget->setSizePolicy(policy);
}

QPlainTextEdit* makeMemo(QWidget* parent, const QColor& back, const QColor& text) {
    auto* memo = new QPlainTextEdit(parent);
    memo->setReadOnly(true);
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    memo->setFrameShape(QFrame::NoFrame);
    memo->setFocusPolicy(Qt::NoFocus);
    QPalette pal = memo->palette();
    pal.setColor(QPalette::Base, back);
    pal.setColor(QPalette::Text, text);
    memo->setPalette(pal);
    QFont small = memo->font();
    // Memos use 90 % of the inherited point size.
    small.setPointSizeF(small.pointSizeF() * 0.9);
    memo->setFont(small);
    return memo;
}

QString dateTimeText(const QDateTime& when) {
    // Date in the application's ShortDateFormat, followed by a 24-hour time with seconds.
    return when.toString(ShortDateFormat() + QStringLiteral(" hh:mm:ss"));
}

} // namespace

TVakAboutForm::TVakAboutForm(QWidget* owner) : vak::Form(owner) {
    setObjectName(QStringLiteral("VakAboutForm"));
    setCaption(QStringLiteral("Om Vaktavlen"));
    setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::black);
    setPalette(pal);
    setAutoFillBackground(true);

    auto* band = new TitleBand(this);
    QLabel* version = makeLabel(band, QStringLiteral("Version:"), Qt::white);
    QFont bold = version->font();
    bold.setBold(true);
    version->setFont(bold);
    Edit1 = new QLineEdit(QStringLiteral("Programmet indlæses..."), band);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setFocusPolicy(Qt::NoFocus);
    Edit1->setFrame(false);
    // Wide enough for the start-up placeholder plus two spaces and 8 px, but never under 170 px,
    // so the later version text does not crowd the label.
    Edit1->setMinimumWidth(qMax(170, Edit1->fontMetrics().horizontalAdvance(Edit1->text() + QStringLiteral("  ")) + 8));
    QPalette editPal = Edit1->palette();
    editPal.setColor(QPalette::Base, kBandFrom);
    editPal.setColor(QPalette::Text, Qt::black);
    Edit1->setPalette(editPal);
    auto* versionRow = new QHBoxLayout;
    versionRow->setSpacing(4);
    versionRow->addWidget(version);
    versionRow->addWidget(Edit1);
    versionRow->addStretch(1);
    auto* bandLayout = new QVBoxLayout(band);
    // Top margin puts the version row 4 px below titleRect, and the left margin aligns it with the
    // title.
    bandLayout->setContentsMargins(kTitleLeft + 2, band->titleRect().bottom() + 4, 16, 12);
    bandLayout->addStretch(1);
    bandLayout->addLayout(versionRow);

    // Credits.
    const QColor credits(0xb9, 0xcd, 0xd0);
    QLabel* creditHead =
        makeLabel(this, QStringLiteral("Offline-klient til Vaktavlens observationsdatabase"), Qt::white);
    creditHead->setFont(bold);
    QLabel* creditText =
        makeLabel(this,
                  QStringLiteral("Indtastning, søgning, rapporter og udveksling af fugleobservationer,\n"
                                 "punkttællinger, ynglepar og IBA-tællinger med Vaktavlens server."),
                  credits);
    QLabel* copyright = makeLabel(this, QStringLiteral("© Vaktavlen"), credits);

    mmSys = makeMemo(this, kBandFrom, Qt::black);
    mmSys->setObjectName(QStringLiteral("mmSys"));
    mmSys->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    // Five text lines plus 8 px, with a floor of 92 px.
    mmSys->setFixedHeight(qMax(92, mmSys->fontMetrics().lineSpacing() * 5 + 8));
    keepPlace(mmSys);

    Panel1 = new QWidget(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    QPalette panelPal = Panel1->palette();
    panelPal.setColor(QPalette::Window, kStatusBack);
    Panel1->setPalette(panelPal);
    Panel1->setAutoFillBackground(true);
    Memo1 = makeMemo(Panel1, kStatusBack, Qt::yellow);
    Memo1->setObjectName(QStringLiteral("Memo1"));
    // Three status lines plus 8 px, with a floor of 60 px.
    Memo1->setFixedHeight(qMax(60, Memo1->fontMetrics().lineSpacing() * 3 + 8));
    auto* panelLayout = new QVBoxLayout(Panel1);
    panelLayout->setContentsMargins(4, 3, 4, 3);
    panelLayout->addWidget(Memo1);
    Panel1->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    keepPlace(Panel1);
    // Stays hidden until the first AddStatusLine, while keepPlace keeps its space reserved.
    Panel1->hide();

    Label9 = makeLabel(this, QStringLiteral("Esc = afslut"), credits);
    Label9->setObjectName(QStringLiteral("Label9"));
    keepPlace(Label9);
    Label9->hide();
    BitBtn1 = new vak::GradientButton(QStringLiteral("Luk"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setMinimumSize(80, 26);
    keepPlace(BitBtn1);
    // Label9 and BitBtn1 appear only through ShowAboutControls; the splash shows neither.
    BitBtn1->hide();
    connect(BitBtn1, &QPushButton::clicked, this, [this] { close(); });

    Gauge1 = new vak::GradientProgressBar(this);
    Gauge1->setObjectName(QStringLiteral("Gauge1"));
    vak::GradientProgressBarColors gauge;
    gauge.border = Qt::black;
    gauge.background = gauge.backgroundGradient = Qt::black;
    gauge.bar = gauge.barGradient = kBandTo;
    Gauge1->setColors(gauge);
    // With Timer2 adding 1 every 100 ms, a 0–15 range fills in about 1.5 s, just before Timer1
    // closes the window at 1.7 s.
    Gauge1->setRange(0, 15);
    Gauge1->setValue(0);
    Gauge1->setFixedHeight(8);
    Gauge1->setMinimumWidth(0);

    auto* bottomRow = new QHBoxLayout;
    bottomRow->addWidget(Label9);
    bottomRow->addStretch(1);
    bottomRow->addWidget(BitBtn1);

    auto* body = new QVBoxLayout;
    body->setContentsMargins(16, 10, 16, 7);
    body->setSpacing(0);
    body->addWidget(creditHead);
    body->addWidget(creditText);
    body->addWidget(copyright);
    body->addSpacing(8);
    body->addStretch(1);
    body->addWidget(mmSys);
    body->addSpacing(6);
    body->addWidget(Panel1);
    body->addSpacing(4);
    body->addLayout(bottomRow);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(band);
    layout->addLayout(body, 1);
    layout->addWidget(Gauge1);
    // The design size, or what the texts need at a larger font.
    resize(QSize(kWidth, kHeight).expandedTo(layout->totalMinimumSize()));

    Timer1 = new QTimer(this);
    Timer1->setInterval(1700);
    connect(Timer1, &QTimer::timeout, this, &TVakAboutForm::Timer1Timer);
    Timer2 = new QTimer(this);
    Timer2->setInterval(100);
    connect(Timer2, &QTimer::timeout, this, &TVakAboutForm::Timer2Timer);

    Action1 = new QAction(this);
    Action1->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(Action1, &QAction::triggered, this, [this] { close(); });
    addAction(Action1);
    Action2 = new QAction(this);
    Action2->setShortcut(QKeySequence(Qt::Key_F1));
    connect(Action2, &QAction::triggered, this, [this] { ShowHelp(this, focusWidget()); });
    addAction(Action2);

    // The memo is cleared so FillSystemInfo sees an empty document and fills it even before the
    // version is known, and it stays hidden when no data module exists yet.
    mmSys->hide();
    mmSys->clear();
    FillSystemInfo();
    // The version field keeps its placeholder until this message reaches windowMessage.
    vak::PostMessage(this, WM_VAK_SPLASH_VERSION);
}

void TVakAboutForm::StartTimers() {
    Timer1->start();
    Timer2->start();
}

void TVakAboutForm::AddStatusLine(const QString& text) {
    // The first status line reveals the panel in the space it already holds.
    if (Panel1->isHidden())
        Panel1->show();
    Memo1->appendPlainText(text);
    // Scrolls to the newest line, and repaint draws now rather than later, since start-up work may
    // keep the event loop from running.
    Memo1->verticalScrollBar()->setValue(Memo1->verticalScrollBar()->maximum());
    Memo1->repaint();
    // Each status line also refreshes the system information, so the program version shows as soon
    // as the data module has it.
    FillSystemInfo();
    repaint();
}

void TVakAboutForm::FillSystemInfo() {
    if (!VakDataModule)
        return;
    // While the version is still empty, an already filled memo is kept as it is, and it is rebuilt
    // only once the version is known or while it is still empty.
    if (VakDataModule->ProgramVersion.isEmpty() && !mmSys->document()->isEmpty())
        return;
    const QFileInfo program(VakDataModule->ProgramFile);
    // The database line assumes a "Data" folder beside the program file.
    const QString folder = program.absolutePath() + QLatin1Char('/');
    mmSys->clear();
    mmSys->show();
    mmSys->appendPlainText(QStringLiteral("<Systeminfo ") + dateTimeText(vak::Prompts::instance().now()) +
                           QLatin1Char('>'));
    mmSys->appendPlainText(QStringLiteral("Programversion: ") + VakDataModule->ProgramVersion);
    mmSys->appendPlainText(QStringLiteral("Programfil dato: ") + dateTimeText(program.lastModified()));
    mmSys->appendPlainText(QStringLiteral("Programplacering: ") + folder);
    mmSys->appendPlainText(QStringLiteral("Databaseplacering: ") + folder + QStringLiteral("Data"));
    mmSys->appendPlainText(QStringLiteral("Registreret til: ") + VakDataModule->GetOwnerCode());
    mmSys->repaint();
}

void TVakAboutForm::SetGaugeMax(int maximum) {
    // Negative maximums become 0, and the value is pulled down to fit: value 12 with a new maximum
    // of 10 leaves 10.
    Gauge1->setMaximum(qMax(0, maximum));
    Gauge1->setValue(qMin(Gauge1->value(), Gauge1->maximum()));
}

void TVakAboutForm::SetGaugeProgress(int progress) {
    // Clamped to 0..maximum: −3 gives 0, and 20 with maximum 15 gives 15.
    Gauge1->setValue(qBound(0, progress, Gauge1->maximum()));
}

void TVakAboutForm::AddGaugeProgress(int increment) {
    // Through SetGaugeProgress, so ticks past the maximum leave the gauge full.
    SetGaugeProgress(Gauge1->value() + increment);
}

int TVakAboutForm::GaugeProgress() const {
    return Gauge1->value();
}

void TVakAboutForm::ShowAboutControls() {
    Label9->show();
    BitBtn1->show();
}

void TVakAboutForm::Timer1Timer() {
    // close() runs FormClose, which only hides the window, and both timers are stopped so no tick
    // runs after it.
    close();
    Timer1->stop();
    Timer2->stop();
    // mainWindowDue fires only the first time, even if the timers are started again later.
    if (!m_mainWindowShown) {
        m_mainWindowShown = true;
        emit mainWindowDue();
    }
}

void TVakAboutForm::Timer2Timer() {
    AddGaugeProgress(1);
    // Lets pending paints and posted messages run during start-up between gauge steps.
    QCoreApplication::processEvents();
}

// Only the version message is handled, and every message returns 0.
qintptr TVakAboutForm::windowMessage(int message, qintptr, qintptr) {
    if (message == WM_VAK_SPLASH_VERSION && VakDataModule) {
        Edit1->setText(VakDataModule->ProgramVersion);
        Edit1->repaint();
    }
    return 0;
}

void TVakAboutForm::FormShow() {
    // Activating the layout first makes rect() hold the final size, so centring uses real
    // dimensions.
    layout()->activate();
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TVakAboutForm::FormClose(vak::CloseAction& action) {
    // The form is hidden rather than destroyed, so VakAboutForm stays usable as the About box.
    action = vak::CloseAction::Hide;
    vak::Prompts& prompts = vak::Prompts::instance();
    if (prompts.debuggerAttached() || prompts.ctrlHeld())
        SaveDebugLines();
}

QString TVakAboutForm::DebugFilePath() {
    // Relative to the process's current directory, not the program folder.
    return QDir::current().filePath(QStringLiteral("debug.txt"));
}

void TVakAboutForm::SaveDebugLines() {
    const QString text = Memo1->toPlainText();
    try {
        // An empty status memo writes an empty file, and otherwise the text gets a trailing
        // newline.
        vak::SafeSaveFile::writeFile(DebugFilePath(), text.isEmpty() ? QByteArray() : text.toUtf8() + '\n');
    } catch (const vak::FileWriteError&) {
        // Only a help for finding faults: the window closes all the same.
    }
}

void TVakAboutForm::mousePressEvent(QMouseEvent* event) {
    // Any point of the client area moves the window, as its caption would.
    if (event->button() != Qt::LeftButton)
        return vak::Form::mousePressEvent(event);
    // The platform's own window move is used when it is available, and the manual drag below only
    // serves when it refuses.
    if (windowHandle() && windowHandle()->startSystemMove())
        return;
    m_dragging = true;
    // Offset between cursor and window corner, so the window does not jump to the cursor when
    // moving starts.
    m_dragOffset = event->globalPosition().toPoint() - frameGeometry().topLeft();
}

void TVakAboutForm::mouseMoveEvent(QMouseEvent* event) {
    // A move without the left button ends the drag, so a release outside the window cannot leave
    // it stuck.
    if (m_dragging && (event->buttons() & Qt::LeftButton))
        move(event->globalPosition().toPoint() - m_dragOffset);
    else
        m_dragging = false;
}
