#include "platform/ui/ShadowHint.h"

#include <QApplication>
#include <QFontMetrics>
#include <QHelpEvent>
#include <QPainter>
#include <QPointer>
#include <QRegion>
#include <QScreen>
#include <QStyle>
#include <QTimer>
#include <QToolTip>
#include <qdrawutil.h>

namespace vak {

namespace {

const QString kBreak = QStringLiteral("<HR>");

// Extra room the plain hint window keeps around the text, and what the shadow adds.
constexpr int kFrameWidth = 6;
constexpr int kFrameHeight = 2;
constexpr int kShadowWidth = 15;

constexpr int kTextFlags = Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap;

// Below and right of the mouse pointer, so the pointer does not cover the text.
const QPoint kCursorOffset(2, 20);

TShadowHint* g_hint = nullptr;
TShadowHint::ShowHintHook g_hook;
int g_hidePause = TShadowHint::DefaultHintHidePause;

// Takes widgets' tooltip events for the whole application and shows them in the hint window.
class HintFilter : public QObject {
public:
    explicit HintFilter(QObject* parent) : QObject(parent) {
        m_timer.setSingleShot(true);
        connect(&m_timer, &QTimer::timeout, this, [this] { release(); });
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
        case QEvent::ToolTip:
            return showFor(qobject_cast<QWidget*>(watched), static_cast<QHelpEvent*>(event));
        case QEvent::Leave:
        case QEvent::Hide:
            if (watched == m_control)
                release();
            break;
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::Wheel:
        case QEvent::ApplicationDeactivate:
            release();
            break;
        default:
            break;
        }
        return false;
    }

private:
    bool showFor(QWidget* control, QHelpEvent* event) {
        // Widgets without a hint of their own leave the event to their parents (or to item views).
        if (!control || control->toolTip().isEmpty())
            return false;
        QString text = control->toolTip();
        if (g_hook)
            g_hook(text, control);
        if (text.isEmpty()) {
            release();
            return true;
        }
        m_control = control;
        TShadowHint::instance()->ActivateHint(event->globalPos() + kCursorOffset, text);
        // The hide pause, longer for long texts.
        m_timer.start(g_hidePause + 40 * int(qMax<qsizetype>(0, text.size() - 100)));
        return true;
    }

    void release() {
        m_timer.stop();
        m_control = nullptr;
        if (g_hint && g_hint->isVisible())
            g_hint->ReleaseHint();
    }

    QTimer m_timer;
    QPointer<QWidget> m_control;
};

} // namespace

TShadowHint::TShadowHint(QWidget* owner)
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::BypassWindowManagerHint) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFont(QToolTip::font());
    setPalette(QToolTip::palette());
    const QScreen* screen = QGuiApplication::primaryScreen();
    m_maxTextWidth = (screen ? screen->geometry().width() : 1024) / 3;
}

HintLayout TShadowHint::CalcHintLayout(const QString& hint, const QFontMetrics& metrics, int maxTextWidth) {
    HintLayout layout;
    layout.text = QString(hint).replace(kBreak, QStringLiteral("\n"));
    const QRect text = metrics.boundingRect(QRect(0, 0, maxTextWidth, 0), kTextFlags, layout.text);
    const int width = text.width() + kFrameWidth + kShadowWidth;
    const int height = text.height() + kFrameHeight + 2 * Margin;
    layout.rect = QRect(0, 0, width, height);
    // From the margin to the shadow on the right, and down to the bottom edge.
    layout.textRect = QRect(QPoint(Margin, Margin), QPoint(width - 2 * Margin - 1, height - 1));

    const qsizetype first = hint.indexOf(kBreak);
    if (first >= 0 && !hint.mid(first + kBreak.size()).trimmed().isEmpty()) {
        const QString head = layout.text.left(first);
        const QRect headRect = head.isEmpty() ? QRect() : metrics.boundingRect(layout.textRect, kTextFlags, head);
        layout.dividerY = layout.textRect.top() + headRect.height();
    }
    return layout;
}

QRect TShadowHint::CalcHintRect(int, const QString& hint) const {
    return CalcHintLayout(hint, fontMetrics(), m_maxTextWidth).rect;
}

void TShadowHint::applyLayout(const QString& hint) {
    m_hint = hint;
    m_layout = CalcHintLayout(hint, fontMetrics(), m_maxTextWidth);
    const int w = m_layout.rect.width();
    const int h = m_layout.rect.height();
    resize(w, h);
    // The body, and the shadow band showing along the right and the bottom edge.
    setMask(QRegion(0, 0, w - 6, h - 4) | QRegion(5, 5, w - 5, h - 5));
    update();
}

void TShadowHint::ActivateHint(const QPoint& globalPos, const QString& hint) {
    applyLayout(hint);
    QPoint pos = globalPos;
    const QScreen* screen = QGuiApplication::screenAt(globalPos);
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    if (screen) {
        const QRect area = screen->availableGeometry();
        pos.setX(qMax(area.left(), qMin(pos.x(), area.right() + 1 - width())));
        pos.setY(qMax(area.top(), qMin(pos.y(), area.bottom() + 1 - height())));
    }
    move(pos);
    show();
    raise();
}

void TShadowHint::ReleaseHint() {
    hide();
}

void TShadowHint::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const int w = width();
    const int h = height();
    const QPalette& pal = palette();

    // The shadow first, the body over it; the mask leaves only a band of the shadow in view.
    p.fillRect(QRect(4, 4, w - 1, h + 1), Qt::black);
    const QRect body(0, 0, w - 6, h - 4);
    p.fillRect(body, pal.color(QPalette::ToolTipBase));
    qDrawShadePanel(&p, body, pal, false, 1, nullptr);

    p.setPen(pal.color(QPalette::ToolTipText));
    const Qt::Alignment align = QStyle::visualAlignment(layoutDirection(), Qt::AlignLeft | Qt::AlignTop);
    p.drawText(m_layout.textRect, int(align) | Qt::TextWordWrap, m_layout.text);
    if (m_layout.dividerY >= 0)
        p.drawLine(1, m_layout.dividerY, w - 7, m_layout.dividerY);
}

void TShadowHint::install() {
    if (g_hint || !qApp)
        return;
    g_hint = new TShadowHint;
    qApp->installEventFilter(new HintFilter(qApp));
}

TShadowHint* TShadowHint::instance() {
    return g_hint;
}

int TShadowHint::hintHidePause() {
    return g_hidePause;
}

void TShadowHint::setHintHidePause(int milliseconds) {
    g_hidePause = milliseconds;
}

void TShadowHint::setShowHintHook(ShowHintHook hook) {
    g_hook = std::move(hook);
}

} // namespace vak
