#pragma once
// The application's hint window: the hint on the tooltip colours with a shadow band along the right and
// bottom edge. "<HR>" in a hint starts a new line; when more than blanks follow the first "<HR>", a line
// sets the part before it off from the rest.
#include <QRect>
#include <QString>
#include <QWidget>

#include <functional>

class QFontMetrics;

namespace vak {

// Where everything of one hint goes, in window coordinates.
struct HintLayout {
    QString text;      // the hint with every "<HR>" turned into a line break
    QRect rect;        // the whole window, at (0, 0)
    QRect textRect;    // where the text is drawn, word-wrapped
    int dividerY = -1; // the divider's y, -1 for none
};

class TShadowHint : public QWidget {
    Q_OBJECT
public:
    static constexpr int Margin = 5;
    // How long a hint stays shown, in milliseconds, before long texts get more.
    static constexpr int DefaultHintHidePause = 2500;

    explicit TShadowHint(QWidget* owner = nullptr);

    // A third of the screen width when the window was made.
    int maxTextWidth() const { return m_maxTextWidth; }

    // The window's rectangle for a hint; the given maximum is ignored for the window's own.
    QRect CalcHintRect(int maxWidth, const QString& hint) const;
    // The layout of a hint whose text may be at most maxTextWidth wide; needs no window.
    static HintLayout CalcHintLayout(const QString& hint, const QFontMetrics& metrics, int maxTextWidth);

    // Shows the hint with its top-left corner at the global position, kept on the screen.
    void ActivateHint(const QPoint& globalPos, const QString& hint);
    void ReleaseHint();

    const QString& hint() const { return m_hint; }
    const HintLayout& layout() const { return m_layout; }

    // Makes TShadowHint the hint window of the whole application: hints of widgets show in it instead
    // of the toolkit's tooltip. Later calls do nothing.
    static void install();
    // The application's hint window; null before install().
    static TShadowHint* instance();

    // Runs before a widget's hint shows and may change its text.
    static int hintHidePause();
    static void setHintHidePause(int milliseconds);

    using ShowHintHook = std::function<void(QString& hint, QWidget* control)>;
    static void setShowHintHook(ShowHintHook hook);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void applyLayout(const QString& hint);

    int m_maxTextWidth = 0;
    QString m_hint;
    HintLayout m_layout;
};

} // namespace vak
