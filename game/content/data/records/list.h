// List<T>: the growable list of the settings records, with the capacity and modification counter
// that the binary encoding carries.
//
//   auto levels = std::make_shared<List<std::shared_ptr<LevelInfo>>>();
//   levels->Add(std::make_shared<LevelInfo>());   // capacity 0 -> 4, Version 0 -> 1
//   for (const auto& level : *levels) ...
//
// A new list has capacity 0; its first addition makes it 4 and every addition that finds it full
// doubles it; each addition or replacement adds one to Version. The slots live in an ItemsArray
// that the list refers to, because the encoding writes that array as an object of its own (two lists
// may even share one, as a decoded file can say). Slots past Count() are empty.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <limits>
#include <memory>
#include <stdexcept>
#include <utility>
#include <vector>

#include "game/content/data/records/text.h"

namespace CommonTypes {

// The slot array behind a list: Length slots, of which Slots holds the first Slots.size()
// (the rest are empty). Only lists and the decoder make these.
template <class T>
struct ItemsArray {
  explicit ItemsArray(int32_t length = 0) : Length(length) {}
  int32_t Length = 0;
  std::vector<T> Slots;

  const T& At(int32_t index) const {
    static const T empty{};
    return static_cast<std::size_t>(index) < Slots.size() ? Slots[static_cast<std::size_t>(index)] : empty;
  }
};

template <class T>
class List {
 public:
  using value_type = T;
  using const_iterator = const T*;

  List() : items_(std::make_shared<ItemsArray<T>>()) {}
  List(std::initializer_list<T> values) : List() {
    for (const T& value : values) Add(value);
  }
  // A list as a file describes it: its slot array, count and modification counter.
  // Throws std::invalid_argument unless 0 <= size <= items->Length.
  List(std::shared_ptr<ItemsArray<T>> items, int32_t size, int32_t version) : items_(std::move(items)), size_(size), version_(version) {
    if (!items_ || size_ < 0 || size_ > items_->Length) throw std::invalid_argument("list count outside its capacity");
    if (items_->Slots.size() < static_cast<std::size_t>(size_)) items_->Slots.resize(static_cast<std::size_t>(size_));
  }
  List(const List&) = delete;
  List& operator=(const List&) = delete;

  int32_t Count() const noexcept { return size_; }
  bool Empty() const noexcept { return size_ == 0; }
  int32_t Capacity() const noexcept { return items_->Length; }
  int32_t Version() const noexcept { return version_; }

  // Throws std::out_of_range outside [0, Count()).
  const T& operator[](int32_t index) const {
    CheckIndex(index);
    return items_->Slots[static_cast<std::size_t>(index)];
  }
  const_iterator begin() const noexcept { return items_->Slots.data(); }
  const_iterator end() const noexcept { return items_->Slots.data() + size_; }

  void Add(T value) {
    if (size_ == items_->Length) Grow();
    auto& slots = items_->Slots;
    if (slots.size() <= static_cast<std::size_t>(size_)) slots.resize(static_cast<std::size_t>(size_) + 1);
    slots[static_cast<std::size_t>(size_)] = std::move(value);
    ++size_;
    ++version_;
  }
  // Replaces the element at index (as assigning through an indexer does: Version + 1).
  void Set(int32_t index, T value) {
    CheckIndex(index);
    items_->Slots[static_cast<std::size_t>(index)] = std::move(value);
    ++version_;
  }

  // The slot array, for the binary encoding.
  const std::shared_ptr<ItemsArray<T>>& Items() const noexcept { return items_; }

 private:
  static constexpr int32_t kMaxCapacity = 0x7FFFFFC7;  // the largest array a list may hold

  void CheckIndex(int32_t index) const {
    if (index < 0 || index >= size_) throw std::out_of_range("list index out of range");
  }
  void Grow() {
    if (size_ >= kMaxCapacity) throw std::length_error("list is full");
    int64_t capacity = items_->Length == 0 ? 4 : int64_t{items_->Length} * 2;
    if (capacity > kMaxCapacity) capacity = kMaxCapacity;
    auto grown = std::make_shared<ItemsArray<T>>(static_cast<int32_t>(capacity));
    grown->Slots.reserve(static_cast<std::size_t>(size_) + 1);
    for (int32_t i = 0; i < size_; ++i) grown->Slots.push_back(items_->Slots[static_cast<std::size_t>(i)]);
    items_ = std::move(grown);
  }

  std::shared_ptr<ItemsArray<T>> items_;
  int32_t size_ = 0;
  int32_t version_ = 0;
};

// A new shared list holding values, added one by one: MakeList<Text>({"a", "b"}).
template <class T>
std::shared_ptr<List<T>> MakeList(std::initializer_list<T> values) {
  return std::make_shared<List<T>>(values);
}

// A list of records, each held by reference (entries may be absent).
template <class R>
using RecordList = List<std::shared_ptr<R>>;
using TextList = List<Text>;

}  // namespace CommonTypes
