// The main window's menu bar and the popup of the "IBA-data" button.
#include "core/MainFormTexts.h"
#include "core/MainFormU.h"

#include <QAction>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QProxyStyle>
#include <QStyleOptionMenuItem>

#include <memory>

namespace {

// Menu-bar items show their image or their text; the status item shows its image in its leading blanks.
class MenuBarStyle : public QProxyStyle {
public:
    // QWidget::setStyle does not take ownership; parenting the style to the owner ties the style's
    // lifetime to it.
    explicit MenuBarStyle(QObject* owner) : QProxyStyle() { setParent(owner); }

    // For menu-bar items that have both an image and non-blank text, the size is computed from the
    // text's size on a copy with no icon. Every other item goes to the base style unchanged.
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& size,
                           const QWidget* widget) const override {
        if (const auto* item = textAndIcon(type == CT_MenuBarItem, option)) {
            // The menu bar measured the image only.
            const QSize text = item->fontMetrics.size(Qt::TextShowMnemonic, item->text);
            return QProxyStyle::sizeFromContents(type, withoutIcon(*item).get(), text, widget);
        }
        return QProxyStyle::sizeFromContents(type, option, size, widget);
    }

    // The base style draws a text-only copy, and then the 16×16 image is painted 6 pixels inside
    // the left edge. For a rect with top 0 and height 24, center().y() is 11, so the image spans
    // rows 4 to 19.
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget) const override {
        const auto* item = textAndIcon(element == CE_MenuBarItem, option);
        if (!item)
            return QProxyStyle::drawControl(element, option, painter, widget);
        QProxyStyle::drawControl(element, withoutIcon(*item).get(), painter, widget);
        const QRect icon(item->rect.left() + 6, item->rect.center().y() - 7, 16, 16);
        painter->drawPixmap(icon, item->icon.pixmap(16, 16));
    }

private:
    // Returns the menu option only for menu-bar items with a non-null icon and text that is not
    // all blanks. The blank spacer " " is therefore left to the base style.
    static const QStyleOptionMenuItem* textAndIcon(bool menuBarItem, const QStyleOption* option) {
        const auto* item = menuBarItem ? qstyleoption_cast<const QStyleOptionMenuItem*>(option) : nullptr;
        return item && !item->icon.isNull() && !item->text.trimmed().isEmpty() ? item : nullptr;
    }
    // The copy keeps text, rect, font metrics and state and drops only the icon, so the base style
    // measures and draws the text alone.
    static std::unique_ptr<QStyleOptionMenuItem> withoutIcon(const QStyleOptionMenuItem& item) {
        auto copy = std::make_unique<QStyleOptionMenuItem>(item);
        copy->icon = QIcon();
        return copy;
    }
};

} // namespace

// Builds the menus only from actions made in CreateActions, so it has to run after that. Where a
// menu needs its own caption or shortcut, it gets a proxy that runs the original action and
// follows its state.
void TMainForm::CreateMenus() {
    QMenuBar* bar = menuBar();

    mProgram = bar->addMenu(QStringLiteral("Program"));
    mProgram->addAction(ActStamdata);
    mProgram->addAction(ActMaintainace);
    mProgram->addAction(ActBackup);
    mProgram->addSection(QStringLiteral("Dataudveksling"));
    mImport = mProgram->addMenu(QStringLiteral("Importér observationer"));
    mImport->addAction(ActDownload);
    mImport->addAction(ActImportFile);
    mImport->addAction(ActImport22);
    mImport->addSection(QStringLiteral("Punkttælling"));
    mImport->addAction(ActDownloadPkt);
    mImport->addSection(QStringLiteral("IBA"));
    mImport->addAction(ActIBADownload);
    mExportMenu = mProgram->addMenu(QStringLiteral("Exporter observarioner"));
    // The host is read into the caption once, when the menu is built.
    mUploadTo = ProxyAction(ActUpload, QStringLiteral("Upload observationer til ") + ServerHost());
    mExportMenu->addAction(mUploadTo);
    mExportMenu->addAction(ActExportFile);
    mExportMenu->addSection(QStringLiteral("Punkttælling"));
    mExportMenu->addAction(ActUploadPkt);
    mExportMenu->addSection(QStringLiteral("IBA"));
    mExportMenu->addAction(ActIBAUpload);
    mProgram->addSection(QStringLiteral("Program"));
    mProgram->addAction(ActOptions);
    mProgram->addAction(ActExit);

    mDatabase = bar->addMenu(QStringLiteral("Database"));
    mDatabase->setToolTipsVisible(true);
    mDatabase->addSection(QStringLiteral("Indtastning"));
    mObservations = mDatabase->addMenu(QStringLiteral("Observationer og tællinger"));
    mObservations->addAction(ActDataEntrySchema);
    mDataEntryOldStyle = ProxyAction(ActDataEntryOldStyle, QStringLiteral("Indtast observationer i tabelform"));
    mObservations->addAction(mDataEntryOldStyle);
    mIBACounts = mObservations->addMenu(QStringLiteral("IBA-tællinger"));
    // The proxy's shortcut Ctrl+Alt+R triggers ActIBARast, whose handler shows the rest-count
    // window.
    mRastefugle = ProxyAction(ActIBARast, QStringLiteral("Rastefugle"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_R));
    // A plain action created disabled, not a proxy, so ActIBATraek's state does not reach it.
    mTraekfugle = new QAction(QStringLiteral("Trækfugle"), this);
    mTraekfugle->setShortcut(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_T));
    mTraekfugle->setEnabled(false);
    mYnglefugle = ProxyAction(ActYngleIBA, QStringLiteral("Ynglefugle"), QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_Y));
    mIBACounts->addAction(mRastefugle);
    mIBACounts->addAction(mTraekfugle);
    mIBACounts->addAction(mYnglefugle);
    mDatabase->addSection(QStringLiteral("Søgninger"));
    mDatabase->addAction(ActQuery);
    mDatabase->addSection(QStringLiteral("Opslagstabeller"));
    for (QAction* lookup :
         {ActOpslagLokaliteter, ActOpslagObser, ActOpslagArter, ActOpslagAdfaerd, ActOpslagAlder, ActOpslagDragt})
        mDatabase->addAction(lookup);
    mDatabase->addSection(QStringLiteral("IBA"));
    mDatabase->addAction(actLOKGRP);
    mDatabase->addAction(actIBALOK);
    mDatabase->addSection(QStringLiteral("Opsætning"));
    mDatabase->addAction(ActSetup);

    mPunkt = bar->addMenu(QStringLiteral("Punkttælling"));
    mPunkt->addAction(mRuter);
    mPunkt->addAction(mPktUpDown);
    mPunkt->addAction(ActTrim);
    // The point-count menu starts hidden; only its menu action's visibility is set here.
    mPunkt->menuAction()->setVisible(false);

    // The trailing blanks are part of the text, so the measured item is wider.
    mHelp = bar->addMenu(QStringLiteral("Hjælp        "));
    mHelp->addAction(Action2);
    mHelp->addAction(ActManual);
    mHelp->addAction(ActNews);
    mWeb = mHelp->addMenu(QStringLiteral("Vaktavlens hjemmeside"));
    mWeb->addAction(ActWWWMy);
    mWeb->addAction(ActWWWFront);
    mWeb->addAction(ActWWWNew);
    mHelp->addAction(ActAbout);

    // A disabled blank item that only adds space before the status item.
    mBlank = new QAction(QStringLiteral(" "), this);
    mBlank->setEnabled(false);
    bar->addAction(mBlank);
    // With empty text, StatusItemText gives 16 blanks. MenuBarStyle treats the item like any other
    // until it gets an icon and non-blank text, then draws the image over its leading blanks.
    mStatus = new QAction(StatusItemText(QString()), this);
    bar->addAction(mStatus);
    // The style is parented to the bar, so it is deleted with the bar.
    bar->setStyle(new MenuBarStyle(bar));
    QPalette pal = bar->palette();
    pal.setColor(QPalette::Window, QColor(0xbc, 0xd0, 0xd3));
    pal.setColor(QPalette::Button, QColor(0xbc, 0xd0, 0xd3));
    bar->setPalette(pal);
    // Without auto-fill the bar would not paint the Window colour set above.
    bar->setAutoFillBackground(true);

    pmIBA = new QMenu(this);
    pmIBA->addAction(ActIBARast);
    // The popup uses a proxy so it can show its own caption for ActYngleIBA.
    mYngleIBAPopup = ProxyAction(ActYngleIBA, QStringLiteral("Bearbejdning af ynglepar"));
    pmIBA->addAction(mYngleIBAPopup);
    pmIBA->addAction(ActIBATraek);
}
