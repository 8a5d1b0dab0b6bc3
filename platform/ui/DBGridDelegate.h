#pragma once
// Paints the grid's cells (looks and paint hooks, check boxes, images, frozen cells) and makes
// its cell editors: line edits with the field's edit mask, whose keys and focus the grid handles.
#include <QStyledItemDelegate>

namespace vak {

class DBGrid;

class DBGridDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit DBGridDelegate(DBGrid* grid);

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void setEditorData(QWidget* editor, const QModelIndex& index) const override;
    void setModelData(QWidget* editor, QAbstractItemModel* model, const QModelIndex& index) const override;
    void destroyEditor(QWidget* editor, const QModelIndex& index) const override;

    // The text an editor stands for: its mask's value text, or its plain text.
    static QString editorValue(const QWidget* editor);
    // False while a masked editor has a required position left open.
    static bool editorComplete(const QWidget* editor);

protected:
    bool eventFilter(QObject* object, QEvent* event) override;

private:
    void paintCheckBox(QPainter* painter, const QStyleOptionViewItem& option, bool checked) const;

    DBGrid* m_grid;
};

} // namespace vak
