/*
 * Shows an HTML page from a file in a read-only browser, with a check box and a close button below
 * it, and stores the box's state under a SETUP key when the window closes. LoadNews sets the
 * caption, the key and the page, and DecodePage chooses how the bytes become text. setVisible
 * centres the window on the main window the first time it is shown. FormClose writes the setting.
 */
#include "core/NewsFormU.h"

#include "core/CaseInsensitiveFile.h"
#include "core/MainFormU.h"
#include "core/datamodule/DataModuleU.h"
#include "platform/settings/Windows1252.h"
#include "platform/ui/GradientButton.h"
#include "platform/ui/GradientPanel.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QStringDecoder>
#include <QTextBrowser>
#include <QVBoxLayout>

namespace {

// Whether the page says how it is encoded (a byte order mark or a charset in its head).
bool namesItsEncoding(const QByteArray& bytes) {
    if (bytes.startsWith("\xEF\xBB\xBF") || bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF"))
        return true;
    // Only the first 2048 bytes are searched, lowercased so that "CHARSET" also counts; a charset
    // named further down is not seen.
    return bytes.left(2048).toLower().contains("charset");
}

// The page's fonts, with the free look-alikes of this system where the named ones are missing.
void registerFontSubstitutes() {
    // The static initialiser runs the substitutions once per process, and they apply to every
    // QFont, not only this view.
    static const bool done = [] {
        QFont::insertSubstitutions(QStringLiteral("Times New Roman"),
                                   {QStringLiteral("Liberation Serif"), QStringLiteral("DejaVu Serif")});
        QFont::insertSubstitutions(QStringLiteral("Courier New"),
                                   {QStringLiteral("Liberation Mono"), QStringLiteral("DejaVu Sans Mono")});
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

TNewsForm::TNewsForm(QWidget* owner) : vak::TfrmVAK(owner) {
    setObjectName(QStringLiteral("NewsForm"));
    setCaption(QStringLiteral("Nyheder"));

    HTMLViewer1 = new QTextBrowser(this);
    HTMLViewer1->setObjectName(QStringLiteral("HTMLViewer1"));
    // Links are not followed inside the view; a click goes to the program's URL opener instead.
    HTMLViewer1->setOpenLinks(false);
    registerFontSubstitutes();
    QFont body(QStringLiteral("Times New Roman"));
    // The serif hint lets Qt fall back to some serif face when neither the named font nor its
    // substitutes exist.
    body.setStyleHint(QFont::Serif);
    HTMLViewer1->document()->setDefaultFont(body);
    HTMLViewer1->document()->setDefaultStyleSheet(QStringLiteral("pre, code, tt { font-family: 'Courier New'; }"));
    connect(HTMLViewer1, &QTextBrowser::anchorClicked, this,
            [](const QUrl& url) { vak::Prompts::instance().openUrl(url); });

    Panel1 = new vak::GradientPanel(this);
    Panel1->setObjectName(QStringLiteral("Panel1"));
    CheckBox1 = new QCheckBox(QStringLiteral("Vis altid ved opstart"), Panel1);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    CheckBox1->setChecked(true);
    Button1 = new vak::GradientButton(QStringLiteral("Luk"), Panel1);
    Button1->setObjectName(QStringLiteral("Button1"));
    Button1->setMinimumWidth(90);
    auto* bottom = new QHBoxLayout(Panel1);
    bottom->setContentsMargins(12, 8, 12, 8);
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    bottom->addWidget(Button1);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(HTMLViewer1, 1);
    layout->addWidget(Panel1);
    resize(640, 520);

    // Esc closes the window through an action added to the form, so it works whichever child has
    // focus.
    auto* close = new QAction(this);
    close->setShortcut(QKeySequence(Qt::Key_Escape));
    connect(close, &QAction::triggered, this, &TNewsForm::close);
    addAction(close);
    connect(Button1, &QPushButton::clicked, this, &TNewsForm::close);
}

QString TNewsForm::DecodePage(const QByteArray& bytes) {
    if (namesItsEncoding(bytes)) {
        QStringDecoder decoder = QStringDecoder::decoderForHtml(bytes);
        // An invalid decoder, such as one for a charset name Qt does not know, falls through to
        // the settings-text decoding.
        if (decoder.isValid())
            return decoder.decode(bytes);
    }
    return vak::decodeSettingsText(bytes);
}

bool TNewsForm::LoadNews(const QString& caption, const QString& fileName, const QString& settingsKey,
                         const QString& checkBoxCaption) {
    setCaption(caption);
    if (!checkBoxCaption.isEmpty())
        CheckBox1->setText(checkBoxCaption);
    m_key = settingsKey;
    // The view is cleared and the key stored before the file is checked, so a missing file leaves
    // an empty view, yet the box still writes under the new key on close.
    HTMLViewer1->clear();

    const QString path = vak::ExistingFileIgnoringCase(fileName);
    QFile file(path);
    if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly))
        return false;
    // Pictures and links of the page are found beside it.
    HTMLViewer1->document()->setBaseUrl(QUrl::fromLocalFile(QFileInfo(path).absolutePath() + QLatin1Char('/')));
    // The trailing slash on the base URL makes the folder the base, so a relative "img/a.png"
    // resolves inside it rather than beside it; the search path covers resources the document
    // loads by name.
    HTMLViewer1->setSearchPaths({QFileInfo(path).absolutePath()});
    HTMLViewer1->setHtml(DecodePage(file.readAll()));
    return true;
}

void TNewsForm::setVisible(bool visible) {
    if (visible && !m_placed) {
        // Centred on the main window; a kept position (restored by the base form) wins.
        m_placed = true;
        if (MainForm && MainForm->isVisible())
            move(MainForm->frameGeometry().center() - QPoint(width() / 2, height() / 2));
    }
    vak::TfrmVAK::setVisible(visible);
}

void TNewsForm::FormClose(vak::CloseAction& action) {
    vak::TfrmVAK::FormClose(action);
    if (m_key.isEmpty())
        return;
    // Stored as the text "1" or "0" on both write paths.
    const QString value = CheckBox1->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    // With a data module the value goes through its INI writer; before one exists the form's own
    // setting writer is used.
    if (VakDataModule)
        VakDataModule->WriteIniString(QStringLiteral("SETUP"), m_key, value);
    else
        WriteSetting(QStringLiteral("SETUP"), m_key, value, vak::varString);
}
