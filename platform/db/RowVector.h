#pragma once
// A vector of a dataset's rows that inserts and erases at whichever end of the vector is nearer: the
// first of many rows goes (or comes) without moving all the others. The rows stay contiguous, so
// its iterators are plain pointers and a std::span can take them.
#include <algorithm>
#include <cstddef>
#include <utility>
#include <vector>

namespace vak {

template <typename T> class RowVector {
public:
    using value_type = T;
    using iterator = T*;
    using const_iterator = const T*;

    RowVector() = default;
    RowVector(std::vector<T> items) : m_items(std::move(items)) {}

    size_t size() const { return m_items.size() - m_front; }
    bool empty() const { return size() == 0; }
    T* begin() { return m_items.data() + m_front; }
    T* end() { return m_items.data() + m_items.size(); }
    const T* begin() const { return m_items.data() + m_front; }
    const T* end() const { return m_items.data() + m_items.size(); }
    T& operator[](size_t i) { return m_items[m_front + i]; }
    const T& operator[](size_t i) const { return m_items[m_front + i]; }

    void clear() {
        m_items.clear();
        m_front = 0;
    }
    void reserve(size_t count) {
        compact();
        m_items.reserve(count);
    }
    void resize(size_t count) { m_items.resize(m_front + count); }
    void push_back(T item) {
        // The room left at the front is given back once it outgrows the rows: each row moves at
        // most once per row erased there.
        if (m_front > 0 && m_front >= size())
            compact();
        m_items.push_back(std::move(item));
    }

    T* insert(const T* at, T item) {
        const size_t i = size_t(at - begin());
        if (m_front > 0 && i < size() / 2) {
            --m_front;
            std::move(begin() + 1, begin() + 1 + i, begin());
            (*this)[i] = std::move(item);
        } else {
            m_items.insert(m_items.begin() + std::ptrdiff_t(m_front + i), std::move(item));
        }
        return begin() + i;
    }
    T* erase(const T* at) { return erase(at, at + 1); }
    T* erase(const T* first, const T* last) {
        const size_t from = size_t(first - begin());
        const size_t count = size_t(last - first);
        if (count == 0)
            return begin() + from;
        if (from < size() - from - count) {
            // Fewer rows before than after: those before move down, and the front moves up.
            std::move_backward(begin(), begin() + from, begin() + from + count);
            for (T* slot = begin(); slot != begin() + count; ++slot)
                *slot = T();
            m_front += count;
        } else {
            m_items.erase(m_items.begin() + std::ptrdiff_t(m_front + from),
                          m_items.begin() + std::ptrdiff_t(m_front + from + count));
        }
        if (empty())
            clear();
        return begin() + from;
    }

private:
    void compact() {
        if (m_front == 0)
            return;
        m_items.erase(m_items.begin(), m_items.begin() + std::ptrdiff_t(m_front));
        m_front = 0;
    }

    std::vector<T> m_items; // slots before m_front are empty (a value-initialized T)
    size_t m_front = 0;
};

} // namespace vak
