#pragma once
// The wait cursor over the whole program while the object lives; nested ones stack. Without an
// application object it does nothing.
#include <Qt>

namespace vak {

class WaitCursor {
public:
    explicit WaitCursor(Qt::CursorShape shape = Qt::WaitCursor);
    ~WaitCursor() { restore(); }
    WaitCursor(const WaitCursor&) = delete;
    WaitCursor& operator=(const WaitCursor&) = delete;

    // Gives the cursor back before the object goes (once; the destructor then does nothing).
    void restore();

private:
    bool m_set = false;
};

} // namespace vak
