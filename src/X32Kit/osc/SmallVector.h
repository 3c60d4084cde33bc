#pragma once

#include <algorithm>
#include <cstddef>
#include <initializer_list>
#include <iterator>
#include <memory>
#include <new>
#include <stdexcept>
#include <type_traits>
#include <utility>
#include <vector>

namespace x32 {

// A vector that keeps its first N elements inside itself and moves to the heap only beyond them.
// The decoder builds short lists many thousand times a second; in place they cost no allocation.
// The interface is the part of std::vector's that the code uses, so it stands in for one.
//
// Why not QVarLengthArray: Qt 6.4's default-constructs elements when it grows (reserve included),
// and an OSCArgument has no empty state to construct; its size is signed where the code counts
// with std::size_t, and it takes no std::vector, which callers hand in as argument lists. The
// decoder's speed against liblo (bench/OSCBench) gives no reason to pay for those changes.
template <typename T, std::size_t N>
class SmallVector {
    static_assert(N > 0);
    // Growing and moving never fail halfway.
    static_assert(std::is_nothrow_move_constructible_v<T>);

public:
    using value_type = T;
    using size_type = std::size_t;
    using difference_type = std::ptrdiff_t;
    using reference = T&;
    using const_reference = const T&;
    using pointer = T*;
    using const_pointer = const T*;
    using iterator = T*;
    using const_iterator = const T*;

    SmallVector() noexcept = default;
    SmallVector(std::initializer_list<T> values) { append(values.begin(), values.end()); }
    // Implicit, as the code that builds argument lists as std::vector keeps doing so.
    SmallVector(const std::vector<T>& values) { append(values.begin(), values.end()); }
    SmallVector(std::vector<T>&& values) {
        reserve(values.size());
        for (T& value : values)
            new (m_data + m_size++) T(std::move(value));
    }
    SmallVector(const SmallVector& other) { append(other.begin(), other.end()); }
    SmallVector(SmallVector&& other) noexcept { take(other); }

    SmallVector& operator=(const SmallVector& other) {
        if (this != &other) {
            clear();
            append(other.begin(), other.end());
        }
        return *this;
    }
    SmallVector& operator=(SmallVector&& other) noexcept {
        if (this != &other) {
            clear();
            releaseHeap();
            take(other);
        }
        return *this;
    }
    ~SmallVector() {
        clear();
        releaseHeap();
    }

    size_type size() const noexcept { return m_size; }
    bool empty() const noexcept { return m_size == 0; }
    size_type capacity() const noexcept { return m_capacity; }

    T* data() noexcept { return m_data; }
    const T* data() const noexcept { return m_data; }
    iterator begin() noexcept { return m_data; }
    iterator end() noexcept { return m_data + m_size; }
    const_iterator begin() const noexcept { return m_data; }
    const_iterator end() const noexcept { return m_data + m_size; }
    const_iterator cbegin() const noexcept { return begin(); }
    const_iterator cend() const noexcept { return end(); }

    T& operator[](size_type i) noexcept { return m_data[i]; }
    const T& operator[](size_type i) const noexcept { return m_data[i]; }
    T& at(size_type i) { return m_data[checked(i)]; }
    const T& at(size_type i) const { return m_data[checked(i)]; }
    T& front() noexcept { return m_data[0]; }
    const T& front() const noexcept { return m_data[0]; }
    T& back() noexcept { return m_data[m_size - 1]; }
    const T& back() const noexcept { return m_data[m_size - 1]; }

    void reserve(size_type capacity) {
        if (capacity > m_capacity) moveTo(allocate(capacity), capacity);
    }

    template <typename... Args>
    T& emplace_back(Args&&... args) {
        if (m_size < m_capacity) return *new (m_data + m_size++) T(std::forward<Args>(args)...);
        // The new element is made before the old ones move: `args` may refer to one of them.
        const size_type capacity = 2 * m_capacity;
        T* storage = allocate(capacity);
        new (storage + m_size) T(std::forward<Args>(args)...);
        moveTo(storage, capacity);
        return m_data[m_size++];
    }
    // Appends `count` elements, the i-th made by `make(i)`, with room made once and the size
    // counted once, so the loop waits on no memory of its own.
    template <typename Make>
    void appendMade(size_type count, Make make) {
        static_assert(std::is_nothrow_invocable_r_v<T, Make&, size_type>);
        if (count > m_capacity - m_size) reserve(std::max(m_size + count, 2 * m_capacity));
        T* const out = m_data + m_size;
        for (size_type i = 0; i < count; ++i)
            new (out + i) T(make(i));
        m_size += count;
    }
    void push_back(const T& value) { emplace_back(value); }
    void push_back(T&& value) { emplace_back(std::move(value)); }

    void pop_back() noexcept { m_data[--m_size].~T(); }
    void clear() noexcept {
        std::destroy(begin(), end());
        m_size = 0;
    }

    // For code that keeps the elements as a std::vector.
    operator std::vector<T>() const& { return std::vector<T>(begin(), end()); }
    operator std::vector<T>() && {
        std::vector<T> out(std::make_move_iterator(begin()), std::make_move_iterator(end()));
        clear();
        return out;
    }

    friend bool operator==(const SmallVector& a, const SmallVector& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }
    friend bool operator==(const SmallVector& a, const std::vector<T>& b) {
        return std::equal(a.begin(), a.end(), b.begin(), b.end());
    }

private:
    bool isInline() const noexcept { return m_data == inlineData(); }
    T* inlineData() noexcept { return reinterpret_cast<T*>(m_inline); }
    const T* inlineData() const noexcept { return reinterpret_cast<const T*>(m_inline); }

    size_type checked(size_type i) const {
        if (i >= m_size) throw std::out_of_range("SmallVector::at");
        return i;
    }

    static T* allocate(size_type capacity) { return std::allocator<T>().allocate(capacity); }

    void releaseHeap() noexcept {
        if (!isInline()) std::allocator<T>().deallocate(m_data, m_capacity);
        m_data = inlineData();
        m_capacity = N;
    }

    // Moves the elements into `storage` (heap memory of `capacity` elements) and adopts it.
    void moveTo(T* storage, size_type capacity) noexcept {
        std::uninitialized_move(begin(), end(), storage);
        std::destroy(begin(), end());
        releaseHeap();
        m_data = storage;
        m_capacity = capacity;
    }

    template <typename It>
    void append(It first, It last) {
        reserve(m_size + size_type(std::distance(first, last)));
        for (; first != last; ++first)
            new (m_data + m_size++) T(*first);
    }

    // Takes `other`'s elements, leaving it empty; this one holds none and no heap memory.
    void take(SmallVector& other) noexcept {
        if (other.isInline()) {
            std::uninitialized_move(other.begin(), other.end(), m_data);
            m_size = other.m_size;
            other.clear();
            return;
        }
        m_data = std::exchange(other.m_data, other.inlineData());
        m_size = std::exchange(other.m_size, 0);
        m_capacity = std::exchange(other.m_capacity, N);
    }

    T* m_data = inlineData();
    size_type m_size = 0;
    // N while the elements are in place.
    size_type m_capacity = N;
    alignas(T) unsigned char m_inline[N * sizeof(T)];
};

} // namespace x32
