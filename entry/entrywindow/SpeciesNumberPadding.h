#pragma once
// Pads a species number of 1 to 4 characters with zeros to five when the cursor leaves its column
// in an entry grid: by a key (the grid's key handler asks keyPressed first), by a click on another
// cell, or any other way.
#include <QObject>

#include <functional>

class QKeyEvent;

namespace vak {

class DBGrid;
class Field;

class SpeciesNumberPadding : public QObject {
public:
    // Which columns are padded.
    using Applies = std::function<bool(const Field&)>;
    // Runs the padding and shows a refusal; false when it failed.
    using Attempt = std::function<bool(const std::function<void()>&)>;

    SpeciesNumberPadding(DBGrid* grid, Applies applies, Attempt attempt);

    // Before the grid acts on a key: when the key leaves the column, the typed text goes to the
    // field and a species number is padded. False when the typed text was refused (its message
    // was shown): the key ends there.
    bool keyPressed(const QKeyEvent& event);
    // Pads the selected column's species number now.
    void pad();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    DBGrid* m_grid;
    Applies m_applies;
    Attempt m_attempt;
};

} // namespace vak
