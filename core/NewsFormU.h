#pragma once
// The news window: an HTML page with a box below it that decides whether the page shows at start.
#include "platform/ui/frmVAK.h"

class QCheckBox;
class QTextBrowser;
namespace vak {
class GradientButton;
class GradientPanel;
} // namespace vak

class TNewsForm : public vak::TfrmVAK {
    Q_OBJECT
public:
    explicit TNewsForm(QWidget* owner = nullptr);

    // Sets the caption, the box's caption (when not empty) and the SETUP key the box writes on close,
    // and loads the page; false when the file does not exist (the view stays empty). The file name
    // is matched without regard to case.
    Q_INVOKABLE bool LoadNews(const QString& caption, const QString& fileName, const QString& settingsKey,
                              const QString& checkBoxCaption);

    // The page's text as bytes on disk: UTF-8, the charset its head names, or Windows-1252.
    static QString DecodePage(const QByteArray& bytes);

    QTextBrowser* HTMLViewer1;
    vak::GradientPanel* Panel1;
    QCheckBox* CheckBox1;
    vak::GradientButton* Button1; // "Luk"

    QString SettingsKey() const { return m_key; }

    void setVisible(bool visible) override;

protected:
    void FormClose(vak::CloseAction& action) override;

private:
    QString m_key;
    bool m_placed = false;
};
