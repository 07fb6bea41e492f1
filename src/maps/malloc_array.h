// A growable array of plain records in one malloc block, for the meshes and sample lists
// that grow to megabytes while a surface or a map is contoured.
#pragma once
#include <algorithm>
#include <cstdlib>
#include <new>
#include <type_traits>

namespace ormex {

// Grows by realloc to twice its capacity. Where std::vector copies every record into a
// fresh block at each growth (whose pages are then faulted in one by one, and the old ones
// given back), realloc extends the block in place when it can and moves a block the C
// library mapped on its own by remapping its pages (mremap), copying nothing. Release hands
// the block, trimmed to its records, to an owner that frees it with free() (a layer's
// surface arrays). Records are neither constructed nor destroyed: trivially copyable only.
template <class T> class MallocArray {
    static_assert(std::is_trivially_copyable_v<T>, "records are moved as bytes");

  public:
    MallocArray() = default;
    ~MallocArray() { std::free(data_); }
    MallocArray(const MallocArray &) = delete;
    MallocArray &operator=(const MallocArray &) = delete;
    MallocArray(MallocArray &&other) noexcept
        : data_(other.data_), size_(other.size_), capacity_(other.capacity_) {
        other.data_ = nullptr;
        other.size_ = other.capacity_ = 0;
    }

    void push_back(const T &record) {
        if (size_ == capacity_) Grow(size_ + 1);
        data_[size_++] = record;
    }
    // Appends n records copied from `records`.
    void append(const T *records, std::size_t n) {
        if (size_ + n > capacity_) Grow(size_ + n);
        std::copy(records, records + n, data_ + size_);
        size_ += n;
    }
    // Room for n records in all (throws std::bad_alloc when there is none).
    void reserve(std::size_t n) {
        if (n > capacity_) Reallocate(n);
    }
    void clear() { size_ = 0; }

    std::size_t size() const { return size_; }
    bool empty() const { return size_ == 0; }
    T *data() { return data_; }
    const T *data() const { return data_; }
    T &operator[](std::size_t i) { return data_[i]; }
    const T &operator[](std::size_t i) const { return data_[i]; }
    T *begin() { return data_; }
    T *end() { return data_ + size_; }
    const T *begin() const { return data_; }
    const T *end() const { return data_ + size_; }

    // The block with the records (trimmed to them; null when there are none), for the
    // caller to free; the array is left empty.
    T *Release() {
        T *block = data_;
        if (block && size_ < capacity_) {
            if (size_ == 0) {
                std::free(block);
                block = nullptr;
            } else if (void *trimmed = std::realloc(block, size_ * sizeof(T))) {
                block = static_cast<T *>(trimmed);
            }
        }
        data_ = nullptr;
        size_ = capacity_ = 0;
        return block;
    }

  private:
    void Grow(std::size_t need) {
        Reallocate(std::max(need, capacity_ ? 2 * capacity_ : std::size_t{256}));
    }
    void Reallocate(std::size_t n) {
        if (n > static_cast<std::size_t>(-1) / sizeof(T)) throw std::bad_alloc();
        void *block = std::realloc(data_, n * sizeof(T));
        if (!block) throw std::bad_alloc();
        data_ = static_cast<T *>(block);
        capacity_ = n;
    }

    T *data_ = nullptr;
    std::size_t size_ = 0, capacity_ = 0;
};

} // namespace ormex
