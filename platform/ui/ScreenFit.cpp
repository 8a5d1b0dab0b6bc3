#include "platform/ui/ScreenFit.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLayout>
#include <QMainWindow>
#include <QPointer>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>
#include <QWidget>
#include <QWindow>

namespace vak {

namespace {

QRect g_area;

// The frame a window system usually gives a window, for a window not yet framed while no other
// framed window shows what this one's will be: a title bar and thin borders.
const QMargins UsualFrame(8, 40, 8, 8);

// Room a title bar takes beside its caption: the window's icon, three buttons and their margins.
constexpr int TitleBarControls = 150;

// The frame a window was last fitted with.
const char* const FittedFrameProperty = "vakFittedFrame";

bool isFittedKind(const QWidget* window) {
    switch (window->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Tool:
    case Qt::SplashScreen:
        return true;
    default:
        return false;
    }
}

QRect availableArea(const QWidget* window) {
    if (!g_area.isEmpty())
        return g_area;
    const QScreen* screen = nullptr;
    if (window->testAttribute(Qt::WA_Moved))
        screen = QGuiApplication::screenAt(window->geometry().center());
    if (!screen && window->parentWidget())
        screen = window->parentWidget()->window()->screen();
    if (!screen)
        screen = window->screen();
    if (!screen)
        screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry() : QRect();
}

// Where a window without a position of its own is centred: on the window it belongs to while that
// shows, otherwise on the area.
QPoint centreFor(const QWidget* window, const QRect& area) {
    const QWidget* owner = window->parentWidget() ? window->parentWidget()->window() : nullptr;
    if (owner && owner->isVisible() && area.contains(owner->frameGeometry().center()))
        return owner->frameGeometry().center();
    return area.center();
}

// Contents whose least size is larger than the room go into a scrolled view, so that the window can
// be as small as the room.
void scrollWhenLarger(QWidget* window, const QSize& room) {
    const QSize least = window->minimumSizeHint().expandedTo(window->minimumSize());
    if (least.width() <= room.width() && least.height() <= room.height())
        return;
    auto* main = qobject_cast<QMainWindow*>(window);
    QWidget* contents = main ? main->centralWidget() : nullptr;
    const bool scrolled = contents && qobject_cast<QScrollArea*>(contents);
    if (!scrolled && (main ? contents != nullptr : window->layout() != nullptr)) {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("ScreenFitScroll"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        if (main) {
            scroll->setWidget(main->takeCentralWidget());
            main->setCentralWidget(scroll);
        } else {
            // The new contents widget takes the window's layout over, with the controls in it.
            contents = new QWidget;
            contents->setLayout(window->layout());
            scroll->setWidget(contents);
            auto* outer = new QVBoxLayout(window);
            outer->setContentsMargins(0, 0, 0, 0);
            outer->addWidget(scroll);
        }
    }
    window->setMinimumSize(window->minimumSize().boundedTo(room));
}

} // namespace

QRect ScreenFit::fitted(const QRect& frame, const QRect& area) {
    QRect rect(frame.topLeft(), frame.size().boundedTo(area.size()));
    if (rect.right() > area.right())
        rect.moveRight(area.right());
    if (rect.bottom() > area.bottom())
        rect.moveBottom(area.bottom());
    if (rect.left() < area.left())
        rect.moveLeft(area.left());
    if (rect.top() < area.top())
        rect.moveTop(area.top());
    return rect;
}

QMargins ScreenFit::frameMargins(const QWidget* window) {
    if (window->windowFlags() & Qt::FramelessWindowHint)
        return {};
    if (const QWindow* handle = window->windowHandle(); handle && !handle->frameMargins().isNull())
        return handle->frameMargins();
    for (const QWindow* other : QGuiApplication::topLevelWindows()) {
        if (other->isVisible() && (other->type() == Qt::Window || other->type() == Qt::Dialog) &&
            !other->frameMargins().isNull())
            return other->frameMargins();
    }
    return UsualFrame;
}

int ScreenFit::captionWidth(const QWidget* window) {
    QFont font = window->font();
    font.setBold(true);
    if (font.pointSizeF() > 0)
        font.setPointSizeF(font.pointSizeF() * 1.2);
    return QFontMetrics(font).horizontalAdvance(window->windowTitle()) + TitleBarControls;
}

void ScreenFit::fit(QWidget* window) {
    if (!window || !window->isWindow() || !isFittedKind(window) ||
        (window->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized)))
        return;
    const QRect area = availableArea(window);
    const QMargins frame = frameMargins(window);
    const QSize room = area.size().shrunkBy(frame);
    if (area.isEmpty() || room.isEmpty())
        return;
    window->setProperty(FittedFrameProperty, QVariant::fromValue(frame));
    scrollWhenLarger(window, room);
    QRect outer = window->geometry().marginsAdded(frame);
    if (!window->testAttribute(Qt::WA_Moved))
        outer.moveCenter(centreFor(window, area));
    const QRect client = fitted(outer, area).marginsRemoved(frame);
    if (client != window->geometry())
        window->setGeometry(client);
}

namespace {

// Fits each top-level window when it is about to appear (after its own show handling has sized and
// placed it), and again when the window system frames it larger than was reckoned with.
class ScreenFitFilter : public QObject {
public:
    using QObject::QObject;

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Show && watched->isWindowType()) {
            if (QWidget* window = widgetOf(static_cast<QWindow*>(watched)))
                ScreenFit::fit(window);
        } else if ((event->type() == QEvent::Move || event->type() == QEvent::Resize) && watched->isWidgetType()) {
            auto* window = static_cast<QWidget*>(watched);
            if (window->isWindow() && window->isVisible() && framedAnew(window))
                ScreenFit::fit(window);
        }
        return false;
    }

private:
    static QWidget* widgetOf(const QWindow* handle) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            if (widget->windowHandle() == handle)
                return widget;
        }
        return nullptr;
    }

    static bool framedAnew(const QWidget* window) {
        const QVariant fitted = window->property(FittedFrameProperty);
        if (!fitted.isValid())
            return false;
        const QWindow* handle = window->windowHandle();
        return handle && !handle->frameMargins().isNull() && handle->frameMargins() != fitted.value<QMargins>();
    }
};

QPointer<ScreenFitFilter> g_filter;

} // namespace

void ScreenFit::install() {
    if (g_filter || !qApp)
        return;
    g_filter = new ScreenFitFilter(qApp);
    qApp->installEventFilter(g_filter);
}

void ScreenFit::setAvailableArea(const QRect& area) {
    g_area = area;
}

} // namespace vak
