#pragma once
// The base of every saved record, and the list type the records keep their collections in.
#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <vector>

struct LocalData {
    // Names the file: a character's id, 0 for the room; for a room object that is a character,
    // the id of that character's file.
    int32_t SaveNameID = 0;

    bool operator==(const LocalData&) const = default;
};

// A list as the save files carry it: the elements plus the backing array's length and the
// modification counter, both of which are part of the file. It grows and counts changes the way
// the lists of the original game did, so a record built by adding items one by one, or read and
// written back, produces the same bytes.
template <typename T>
class SaveList {
public:
    SaveList() = default;
    // Adds the elements one by one.
    SaveList(std::initializer_list<T> values) {
        for (const T& v : values) Add(v);
    }

    // A list exactly as a file describes it. Throws std::invalid_argument when the capacity is
    // smaller than the element count or negative.
    static SaveList FromStored(std::vector<T> items, int32_t capacity, int32_t version) {
        if (capacity < 0 || static_cast<size_t>(capacity) < items.size())
            throw std::invalid_argument("list capacity below its element count");
        SaveList list;
        list.items_ = std::move(items);
        list.capacity_ = capacity;
        list.version_ = version;
        return list;
    }

    int32_t Count() const { return static_cast<int32_t>(items_.size()); }
    bool Empty() const { return items_.empty(); }
    // Length of the backing array: slots past the count are written as 0 or null.
    int32_t Capacity() const { return capacity_; }
    // Changes made through Add, Insert, Set, RemoveAt, Remove and Clear.
    int32_t Version() const { return version_; }

    const T& operator[](size_t i) const { return items_.at(i); }
    // In-place access to an element's own fields; like editing an object the list points to, it
    // is not a change of the list.
    T& Item(size_t i) { return items_.at(i); }
    void Set(size_t i, T value) {
        items_.at(i) = std::move(value);
        ++version_;
    }

    void Add(T value) {
        Grow(items_.size() + 1);
        items_.push_back(std::move(value));
        ++version_;
    }
    void Insert(size_t i, T value) {
        if (i > items_.size()) throw std::out_of_range("SaveList::Insert");
        Grow(items_.size() + 1);
        items_.insert(items_.begin() + static_cast<std::ptrdiff_t>(i), std::move(value));
        ++version_;
    }
    void RemoveAt(size_t i) {
        if (i >= items_.size()) throw std::out_of_range("SaveList::RemoveAt");
        items_.erase(items_.begin() + static_cast<std::ptrdiff_t>(i));
        ++version_;
    }
    bool Remove(const T& value) {
        auto it = std::find(items_.begin(), items_.end(), value);
        if (it == items_.end()) return false;
        RemoveAt(static_cast<size_t>(it - items_.begin()));
        return true;
    }
    bool Contains(const T& value) const {
        return std::find(items_.begin(), items_.end(), value) != items_.end();
    }
    // Keeps the capacity.
    void Clear() {
        items_.clear();
        ++version_;
    }

    const std::vector<T>& Items() const { return items_; }
    auto begin() const { return items_.begin(); }
    auto end() const { return items_.end(); }
    auto begin() { return items_.begin(); }
    auto end() { return items_.end(); }

    bool operator==(const SaveList&) const = default;

private:
    void Grow(size_t needed) {
        if (needed <= static_cast<size_t>(capacity_)) return;
        size_t next = capacity_ == 0 ? 4 : static_cast<size_t>(capacity_) * 2;
        capacity_ = static_cast<int32_t>(std::max(next, needed));
    }

    std::vector<T> items_;
    int32_t capacity_ = 0;
    int32_t version_ = 0;
};
