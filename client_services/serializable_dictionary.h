#pragma once
// A dictionary that the engine's serialiser can store: just before a store it
// mirrors its pairs into two stored lists (keys, values), just after a restore
// it rebuilds itself from them. Between the two, changes to the dictionary are
// not mirrored. Enumeration follows insertion order. Nothing in the program
// uses it; it is offered to the game code and its data.
#include <cstddef>
#include <functional>
#include <list>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "engine/serialization.h"

namespace AT::SerializableDictionary {

// A hash dictionary that enumerates its pairs in the order they were added.
template <typename TKey, typename TValue, typename Hash = std::hash<TKey>,
          typename KeyEqual = std::equal_to<TKey>>
class Dictionary {
  public:
    using value_type = std::pair<const TKey, TValue>;
    using iterator = typename std::list<value_type>::iterator;
    using const_iterator = typename std::list<value_type>::const_iterator;

    Dictionary() = default;
    Dictionary(const Dictionary& o) : items_(o.items_) { Reindex(); }
    Dictionary& operator=(const Dictionary& o) {
        if (this != &o) {
            items_ = o.items_;
            Reindex();
        }
        return *this;
    }
    Dictionary(Dictionary&&) = default;
    Dictionary& operator=(Dictionary&&) = default;
    virtual ~Dictionary() = default;

    // Raises std::invalid_argument when the key is there already.
    void Add(const TKey& key, const TValue& value) {
        if (index_.count(key))
            throw std::invalid_argument("An item with the same key has already been added.");
        items_.emplace_back(key, value);
        index_.emplace(key, std::prev(items_.end()));
    }
    // Adds the key with a default value when missing.
    TValue& operator[](const TKey& key) {
        auto it = index_.find(key);
        if (it != index_.end()) return it->second->second;
        items_.emplace_back(key, TValue{});
        index_.emplace(key, std::prev(items_.end()));
        return items_.back().second;
    }
    // Raises std::out_of_range when the key is missing.
    TValue& at(const TKey& key) { return const_cast<TValue&>(std::as_const(*this).at(key)); }
    const TValue& at(const TKey& key) const {
        auto it = index_.find(key);
        if (it == index_.end()) throw std::out_of_range("The given key was not present in the dictionary.");
        return it->second->second;
    }
    bool TryGetValue(const TKey& key, TValue& value) const {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        value = it->second->second;
        return true;
    }
    bool ContainsKey(const TKey& key) const { return index_.count(key) > 0; }
    bool Remove(const TKey& key) {
        auto it = index_.find(key);
        if (it == index_.end()) return false;
        items_.erase(it->second);
        index_.erase(it);
        return true;
    }
    void Clear() {
        items_.clear();
        index_.clear();
    }
    size_t Count() const { return items_.size(); }
    size_t size() const { return items_.size(); }
    bool empty() const { return items_.empty(); }

    iterator begin() { return items_.begin(); }
    iterator end() { return items_.end(); }
    const_iterator begin() const { return items_.begin(); }
    const_iterator end() const { return items_.end(); }

  private:
    void Reindex() {
        index_.clear();
        for (auto it = items_.begin(); it != items_.end(); ++it) index_.emplace(it->first, it);
    }
    std::list<value_type> items_;
    std::unordered_map<TKey, iterator, Hash, KeyEqual> index_;
};

template <typename TKey, typename TValue>
class SerializableDictionary : public Dictionary<TKey, TValue>,
                               public engine::ISerializationCallbackReceiver {
  public:
    SerializableDictionary() = default;

    // Before a store: the lists take the pairs in enumeration order.
    void OnBeforeSerialize() override {
        keys.clear();
        values.clear();
        for (auto& [k, v] : *this) {
            keys.push_back(k);
            values.push_back(v);
        }
    }

    // After a restore: the dictionary takes the lists' pairs in list order.
    // Lists of different lengths raise and leave it empty; a key that occurs
    // twice raises at its second occurrence, keeping the pairs before it.
    void OnAfterDeserialize() override {
        this->Clear();
        if (keys.size() != values.size())
            throw std::runtime_error(
                "there are " + std::to_string(keys.size()) + " keys and " + std::to_string(values.size()) +
                " values after deserialization. Make sure that both key and value types are "
                "serializable.");
        for (size_t i = 0; i < keys.size(); ++i) this->Add(keys[i], values[i]);
    }

  private:
    friend class engine::SerializationAccess;
    template <typename Fields>
    void SerializeFields(Fields& f) {
        f("keys", keys);
        f("values", values);
    }

    std::vector<TKey> keys;
    std::vector<TValue> values;
};

}  // namespace AT::SerializableDictionary
