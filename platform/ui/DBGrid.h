#pragma once
// The data grid: a table view over a dataset with one column per visible field, in field order.
// The current row and the dataset's cursor follow each other; moving to another row posts the
// row being edited (a refused post keeps the grid on the row). A cell edit is written through the
// field's checks when the cell is left, or when code posts or moves the dataset; a refused value
// keeps the editor open with the typed text (Esc gives the old text back) and shows the message.
// Esc with no open editor cancels the row.
// Down on the last row, and Tab after the last tab stop of the last row, append a row.
// Windows add their own behaviour through the hooks: keys, tab stops, cell looks and painting,
// titles; check-box and image cells, frozen leading columns and widths by field name.
#include <QColor>
#include <QFont>
#include <QHash>
#include <QIcon>
#include <QPersistentModelIndex>
#include <QPointer>
#include <QSet>
#include <QTableView>

#include <functional>

#include <QLineEdit>

namespace vak {

class DataSet;
class DataSetModel;
class DBGridDelegate;
class DBGridModel;
class Field;
class GridFrozenColumns;

// Font, colours and alignment of a cell or a title; invalid colours keep the grid's own.
struct CellAppearance {
    QFont font;
    QColor textColor;
    QColor background;
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
};

// A cell being painted, as a paint handler sees it. The background is filled already.
struct GridCellPaint {
    QPainter* painter = nullptr;
    QRect rect;
    Field* field = nullptr;
    int row = -1;    // the dataset's view row (0-based)
    int column = -1; // the grid column
    QString text;    // the field's display text
    bool selected = false;
    bool current = false; // the grid's current cell
};

class DBGrid : public QTableView {
    Q_OBJECT
public:
    // Sees every key press before the grid (and before an open cell editor); true consumes it.
    using KeyHandler = std::function<bool(QKeyEvent& event)>;
    using TabStopFunction = std::function<bool(const Field& field)>;
    using CellStyleHandler = std::function<void(const Field& field, int row, CellAppearance& look)>;
    // Paints the cell's contents itself and returns true, or returns false for the grid's own.
    using CellPaintHandler = std::function<bool(const GridCellPaint& cell)>;
    using TitleStyleHandler = std::function<void(const Field& field, CellAppearance& look)>;
    // The pictures of an image cell for the field's display text, drawn side by side from the
    // left; null icons leave their place empty.
    using ImageFunction = std::function<QList<QIcon>(const QString& text)>;

    explicit DBGrid(QWidget* parent = nullptr);
    ~DBGrid() override;

    using QTableView::edit;

    void setDataSet(DataSet* dataSet);
    DataSet* dataSet() const;
    DataSetModel* dataSetModel() const;

    // --- columns
    int dataColumnCount() const;
    Field* fieldAt(int column) const;
    int columnOf(const Field* field) const;
    int columnOf(const QString& fieldName) const; // -1 when the field has no column
    // The current cell's column and field; -1 / null when there is none.
    int selectedIndex() const;
    Field* selectedField() const;
    void setSelectedIndex(int column);
    void setSelectedField(const QString& fieldName);

    // Widths by field name; a width set for a hidden field applies when its column shows.
    // A field without a set width gets one from its display width.
    using QTableView::columnWidth;
    using QTableView::setColumnWidth;
    int columnWidth(const QString& fieldName) const; // -1 for a hidden field never sized
    void setColumnWidth(const QString& fieldName, int width);
    // The width the field's title needs, with the header's margins, in the title's font.
    int titleWidth(const Field& field) const;

    // Leading columns that stay in place when the grid scrolls sideways; the cell cursor does not
    // enter them and they are painted in the fixed colour.
    void setFrozenColumns(int count);
    int frozenColumns() const { return m_frozen; }

    // Columns the grid does not edit, by field name; code may still set their fields.
    void setColumnReadOnly(const QString& fieldName, bool readOnly);
    bool isColumnReadOnly(int column) const;

    // --- options
    void setReadOnly(bool readOnly);
    bool isReadOnly() const { return m_readOnly; }
    // Whole rows selected, no editing.
    void setRowSelect(bool on);
    bool rowSelect() const { return m_rowSelect; }
    // An editor is open in the current cell whenever the grid has the focus.
    void setAlwaysShowEditor(bool on);
    bool alwaysShowEditor() const { return m_alwaysShowEditor; }
    // Tab and Shift+Tab move between the tab-stop columns (otherwise to the next control).
    void setTabMovesColumns(bool on) { m_tabMovesColumns = on; }
    bool tabMovesColumns() const { return m_tabMovesColumns; }
    // Down on the last row and Tab past the last tab stop append a row.
    void setAppendAllowed(bool on) { m_appendAllowed = on; }
    bool appendAllowed() const { return m_appendAllowed; }
    // Several rows can be selected: Ctrl+click adds or removes a row, Shift with a click or a move
    // selects the rows from the last one chosen; a plain click or move selects the cell only.
    void setMultiSelect(bool on);
    bool multiSelect() const { return m_multiSelect; }
    // The dataset's view rows selected as whole rows, in order.
    QList<int> selectedRows() const;
    // A marker column before the data columns showing the current row and its state.
    void setRowIndicator(bool on);
    bool rowIndicator() const { return m_rowIndicator; }
    // Refusals are shown as an error box of the prompt service (on by default); editRefused is
    // emitted either way.
    void setShowErrors(bool on) { m_showErrors = on; }
    bool showErrors() const { return m_showErrors; }

    // --- colours
    void setColor(const QColor& color); // the cells' background
    QColor color() const;
    void setFixedColor(const QColor& color); // frozen cells and the row indicator
    QColor fixedColor() const { return m_fixedColor; }
    void setTitleColor(const QColor& color); // the title band
    QColor titleColor() const { return m_titleColor; }

    // --- special cells
    // Boolean fields show as check boxes by default; any field can, with the texts it takes.
    void setCheckBoxField(const QString& fieldName, const QString& checkedText, const QString& uncheckedText);
    void setBooleanCheckBoxes(bool on);
    bool isCheckBoxColumn(int column) const;
    bool isCellChecked(int row, int column) const;
    // The cell shows the pictures for its text instead of the text.
    void setImageField(const QString& fieldName, ImageFunction images);
    bool isImageColumn(int column) const;
    QList<QIcon> cellImages(int row, int column) const;

    // --- editing
    bool isEditorOpen() const { return m_editor != nullptr; }
    QLineEdit* cellEditor() const;
    // Opens an editor in the current cell; a typed text replaces the cell's text (and puts the
    // dataset in edit state). False when the cell cannot be edited.
    bool openEditor(const QString& typed = {});
    // Writes an open editor's text through the field and closes the editor (it stays open with
    // its text when the value is refused: false).
    bool commitEditor();
    // Closes an open editor without writing.
    void cancelEditor();
    // Toggles a check-box cell of the current row through its field.
    bool toggleCheckBox(int column);

    // The next tab-stop column after (forward) or before the given one in a row; -1 when none.
    int nextTabStop(int column, bool forward) const;
    bool isTabStopColumn(int column) const;

    // --- hooks
    KeyHandler onKeyDown;
    TabStopFunction tabStop; // unset: every column but the frozen ones
    CellStyleHandler onCellStyle;
    CellPaintHandler onDrawCell;
    TitleStyleHandler onTitleStyle; // after the default (bold for required fields)
    // Repaints the titles after a change that only the title hook knows of.
    void refreshTitles();

    // Keeps a scrolled-to cell clear of the frozen columns.
    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;
    // Typed text never searches the rows (a read-only grid leaves typing to its key hook).
    void keyboardSearch(const QString& search) override;

signals:
    void columnEnter(vak::Field* field);
    void columnExit(vak::Field* field);
    // A refused value, move, post or cancel; empty for a silent abort.
    void editRefused(const QString& message);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    QItemSelectionModel::SelectionFlags selectionCommand(const QModelIndex& index,
                                                         const QEvent* event = nullptr) const override;
    bool edit(const QModelIndex& index, EditTrigger trigger, QEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    void updateGeometries() override;

protected slots:
    void currentChanged(const QModelIndex& current, const QModelIndex& previous) override;
    void commitData(QWidget* editor) override;
    void closeEditor(QWidget* editor, QAbstractItemDelegate::EndEditHint hint) override;

private:
    friend class DBGridDelegate;
    friend class DBGridModel;

    struct CheckBoxTexts {
        QString checked;
        QString unchecked;
    };

    // editor life (called by the delegate)
    void editorCreated(QLineEdit* editor, const QModelIndex& index);
    void editorDestroyed();
    bool editorKey(QKeyEvent* event);
    void editorFocusLost();
    void editorTextEdited();
    CellAppearance cellAppearance(const QModelIndex& index, const QFont& font) const;
    CellAppearance titleAppearance(const Field& field) const;
    void applyTitleColor();

    // keys and moves
    bool gridKey(QKeyEvent* event);
    void tabKey(bool forward);
    bool appendRow();
    bool cancelRow();
    bool isLastRow() const;
    bool writeEditor();
    void closeOpenEditor();
    bool moveDataSet(int row);
    void revertCurrent(const QModelIndex& previous);
    void selectCurrent();
    void dropCellSelection(const QEvent* event);
    void refuse(const QString& message, bool refocusEditor);
    // Runs a dataset action; a refusal is reported and gives false.
    bool attempt(const std::function<void()>& action, bool refocusEditor = false);
    bool canEdit(const QModelIndex& index) const;
    bool isEditableDataSet() const;

    // following the dataset
    void followDataSet();
    void onModelAboutToReset();
    void onModelReset();
    void applyColumnLayout();
    int defaultWidth(const Field& field) const;
    void onSectionResized(int column, int oldSize, int newSize);
    void noteColumnChange(const QModelIndex& current);

    DBGridModel* m_model;
    DBGridDelegate* m_delegate;
    GridFrozenColumns* m_frozenView = nullptr;

    QPointer<QLineEdit> m_editor;
    QPersistentModelIndex m_editorIndex;
    QString m_editorOriginal;
    bool m_editorRefused = false;
    bool m_editorHadFocus = false;

    QHash<QString, int> m_widths; // by field name in capitals
    QHash<QString, CheckBoxTexts> m_checkBoxFields;
    QHash<QString, ImageFunction> m_imageFields;
    // Check-box and image columns by column (the delegate asks for every cell it paints); worked
    // out again after a reset of the model or a change of the special fields.
    enum ColumnKind : quint8 { CheckBoxKind = 1, ImageKind = 2 };
    quint8 columnKind(int column) const;
    mutable QList<quint8> m_columnKinds;
    QSet<QString> m_readOnlyColumns; // by field name in capitals
    QString m_fieldBeforeReset;
    Field* m_currentField = nullptr;

    int m_frozen = 0;
    bool m_readOnly = false;
    bool m_rowSelect = false;
    bool m_alwaysShowEditor = false;
    bool m_tabMovesColumns = true;
    bool m_appendAllowed = true;
    bool m_rowIndicator = false;
    bool m_multiSelect = false;
    bool m_showErrors = true;
    bool m_booleanCheckBoxes = true;
    QColor m_fixedColor;
    QColor m_titleColor;

    bool m_following = false;    // the view follows a move of the dataset
    bool m_reverting = false;    // the view goes back after a refusal
    bool m_keyForwarded = false; // a key the hook has seen goes on to a new editor
    bool m_layingOut = false;
    bool m_reverted = false; // a move was taken back during the current event
    int m_resets = 0;
};

} // namespace vak
