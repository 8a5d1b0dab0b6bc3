#include "swap/MainForm.h"

#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"
#include "platform/ui/GradientProgressBar.h"
#include "platform/util/NameValueList.h"
#include "swap/ProgramSwapper.h"
#include "swap/SwapVerification.h"

#include <QFile>
#include <QFileInfo>

#include <QGuiApplication>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

namespace {

constexpr int kClientWidth = 314;
constexpr int kClientHeight = 71;

// Positions as designed on the 314 x 71 client area; resizing keeps the anchored edges.
constexpr QRect kProgressBar(8, 49, 299, 16); // anchored left, right and bottom
constexpr QRect kButton(232, 8, 75, 25);      // anchored top and right

QColor rgb(QRgb value) {
    return QColor::fromRgb(value);
}

vak::GradientButtonColors buttonColours() {
    vak::GradientButtonColors c;
    c.normal = {rgb(0xbcd0d3), rgb(0x86adb0), QColor(), QColor(), rgb(0x495e69), rgb(0x000000)};
    c.hot = {rgb(0xbdcfe6), rgb(0x6b92ae), QColor(), QColor(), rgb(0x425c76), rgb(0x000000)};
    c.pressed = {rgb(0x6b929a), rgb(0xbdcfd2), QColor(), QColor(), rgb(0x425c62), rgb(0x000000)};
    c.disabled = {rgb(0xe6ebec), rgb(0xbdc9ca), QColor(), QColor(), rgb(0x698387), rgb(0x808080)};
    c.focus = rgb(0x495e69);
    return c;
}

vak::GradientProgressBarColors progressColours() {
    vak::GradientProgressBarColors c;
    c.border = rgb(0x000000);
    c.background = rgb(0x464646);
    c.backgroundGradient = rgb(0x6f6f6f);
    c.bar = rgb(0xcecece);
    c.barGradient = rgb(0x737373);
    return c;
}

void showErrorBox(const QString& text) {
    QMessageBox box(QMessageBox::Critical, QGuiApplication::applicationDisplayName(), text, QMessageBox::Ok);
    box.exec();
}

} // namespace

TForm1::TForm1(const QStringList& arguments, QWidget* parent)
    : QWidget(parent, Qt::FramelessWindowHint), ErrorHandler(showErrorBox), m_arguments(arguments) {
    setWindowTitle(QString());
    resize(kClientWidth, kClientHeight);

    Panel1 = new vak::GradientPanel(this);

    ProgressBar1 = new vak::GradientProgressBar(Panel1);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setStep(1);
    ProgressBar1->setValue(0);
    ProgressBar1->setColors(progressColours());

    XiButton1 = new vak::GradientButton(QStringLiteral("Afbryd"), Panel1);
    XiButton1->setColors(buttonColours());
    connect(XiButton1, &QAbstractButton::clicked, this, &TForm1::XiButton1Click);

    Timer1 = new QTimer(this);
    Timer1->setInterval(50);
    connect(Timer1, &QTimer::timeout, this, &TForm1::Timer1Timer);

    if (const QScreen* s = screen())
        move(s->geometry().center() - QPoint(kClientWidth / 2, kClientHeight / 2));

    FormCreate();
    Timer1->start();
}

void TForm1::FormCreate() {
    ArgList.clear();
    for (const QString& argument : m_arguments)
        ArgList.append(argument);
}

void TForm1::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    Panel1->setGeometry(rect());
    const int grownX = width() - kClientWidth;
    const int grownY = height() - kClientHeight;
    ProgressBar1->setGeometry(kProgressBar.adjusted(0, grownY, grownX, grownY));
    XiButton1->setGeometry(kButton.translated(grownX, 0));
}

void TForm1::Timer1Timer() {
    ProgressBar1->stepIt();
    if (ProgressBar1->value() >= ProgressBar1->maximum()) {
        Timer1->stop();
        SwapAndStart();
    }
}

void TForm1::XiButton1Click() {
    Timer1->stop();
    close();
}

void TForm1::SwapAndStart() {
    const QString source = vak::valueOfName(ArgList, QStringLiteral("SourceFile"));
    const QString dest = vak::valueOfName(ArgList, QStringLiteral("DestFile"));
    if (!source.isEmpty() && !dest.isEmpty()) {
        // A download that is there must be the signed manifest's newer program, else it is deleted;
        // a missing one fails below with the move's own message.
        QString reason;
        if (QFileInfo::exists(source) &&
            !vak::VerifySwapSource(source, dest, vak::valueOfName(ArgList, QStringLiteral("Manifest")), reason)) {
            const QString outcome = QFile::remove(source) ? QStringLiteral("Den hentede fil er slettet.")
                                                          : QStringLiteral("Den hentede fil kunne ikke slettes.");
            if (ErrorHandler)
                ErrorHandler(QStringLiteral("%1 kunne ikke verificeres (%2). ").arg(source, reason) + outcome);
            close();
            return;
        }
        vak::ProgramSwapper swapper(source, dest);
        if (swapper.replace())
            swapper.start();
        else if (ErrorHandler)
            ErrorHandler(swapper.errorText());
    }
    close();
}
