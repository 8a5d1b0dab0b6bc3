#pragma once
// The layout designer: page set-up, the title and summary texts, and per list its dataset, heading,
// grouping and columns (field, title, width, alignment, total). "Gem" saves the layout to the
// report's file; "Vis" previews the layout as it stands in the designer.
#include "platform/report/ReportLayout.h"

#include <QDialog>

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;
class QSpinBox;
class QTableWidget;

namespace vak {

class Report;

class ReportDesigner : public QDialog {
    Q_OBJECT
public:
    explicit ReportDesigner(Report& report, QWidget* parent = nullptr);

    // The layout as the designer's controls give it now.
    ReportLayout currentLayout();
    // Writes the layout into the report and saves it to the report's file.
    void save();
    // Shows the layout with the report's datasets in a preview window.
    void preview();

    // --- the list being edited
    int currentSection() const { return m_section; }
    void selectSection(int index);
    void addSection();
    void removeSection();
    void addColumn(const QString& field = {});
    void removeColumn();
    void moveColumn(int step);
    // Replaces the columns by every field of the list's dataset.
    void addAllFields();
    void addText();
    void removeText();

    QComboBox* Paper;
    QCheckBox* Landscape;
    QSpinBox* FontSize;
    QCheckBox* PageFooter;
    QTableWidget* Texts;
    QComboBox* Sections;
    QComboBox* DataSetName;
    QLineEdit* SectionCaption;
    QComboBox* GroupField;
    QLineEdit* GroupText;
    QCheckBox* ColumnTitles;
    QTableWidget* Columns;
    QPushButton* BtnPreview;
    QPushButton* BtnSave;
    QPushButton* BtnCancel;

private:
    void loadPage();
    void loadTexts();
    void loadSection();
    void storeSection();
    void storeTexts();
    void refreshSectionList();
    void setColumnRow(int row, const ReportColumn& column);
    QStringList fieldNames(const QString& dataSetName) const;
    QWidget* buildPage();
    QWidget* buildTexts();
    QWidget* buildSections();

    Report& m_report;
    ReportLayout m_layout;
    int m_section = -1;
    bool m_loading = false;
};

} // namespace vak
