#pragma once
#include <algorithm>
#include <cstddef>
#include <iterator>
#include <optional>
#include <vector>

namespace ov {

// An edit of a list of records (the markers, the sections) as one replacement of a run of
// entries: the entries at [at, at + removed.size()) become `inserted`. The splice carries what it
// removed, so an undo command holds it and applies or reverts it any number of times; it never
// copies the untouched rest of the list.
template <class T>
struct ListSplice {
    std::size_t at = 0;
    std::vector<T> removed;
    std::vector<T> inserted;

    friend bool operator==(const ListSplice&, const ListSplice&) = default;
};

template <class T>
void applySplice(std::vector<T>& list, const ListSplice<T>& s) {
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(s.at);
    const auto it = list.erase(first, first + static_cast<std::ptrdiff_t>(s.removed.size()));
    list.insert(it, s.inserted.begin(), s.inserted.end());
}

template <class T>
void revertSplice(std::vector<T>& list, const ListSplice<T>& s) {
    const auto first = list.begin() + static_cast<std::ptrdiff_t>(s.at);
    const auto it = list.erase(first, first + static_cast<std::ptrdiff_t>(s.inserted.size()));
    list.insert(it, s.removed.begin(), s.removed.end());
}

// Appending one entry.
template <class T>
ListSplice<T> appendSplice(const std::vector<T>& list, T entry) {
    return {list.size(), {}, {std::move(entry)}};
}

// Appending several (nothing when there are none).
template <class T>
std::optional<ListSplice<T>> appendSplice(const std::vector<T>& list, std::vector<T> entries) {
    if (entries.empty()) return std::nullopt;
    return ListSplice<T>{list.size(), {}, std::move(entries)};
}

// Replacing entry i (nothing when i is not an entry or the entry would not change).
template <class T>
std::optional<ListSplice<T>> replaceSplice(const std::vector<T>& list, std::size_t i, T entry) {
    if (i >= list.size() || list[i] == entry) return std::nullopt;
    return ListSplice<T>{i, {list[i]}, {std::move(entry)}};
}

// Removing the entries at `indices` (any order, repeats and indices past the end ignored),
// keeping the order of the rest: one splice from the first to the last removed entry, the
// entries between them that stay put back. Nothing when no index names an entry.
template <class T>
std::optional<ListSplice<T>> removeSplice(const std::vector<T>& list,
                                          std::vector<std::size_t> indices) {
    std::erase_if(indices, [&](std::size_t i) { return i >= list.size(); });
    if (indices.empty()) return std::nullopt;
    std::sort(indices.begin(), indices.end());
    indices.erase(std::unique(indices.begin(), indices.end()), indices.end());
    ListSplice<T> s;
    s.at = indices.front();
    s.removed.assign(list.begin() + static_cast<std::ptrdiff_t>(indices.front()),
                     list.begin() + static_cast<std::ptrdiff_t>(indices.back()) + 1);
    for (std::size_t i = indices.front(), k = 0; i <= indices.back(); ++i) {
        if (k < indices.size() && indices[k] == i) ++k;
        else s.inserted.push_back(list[i]);
    }
    return s;
}

// Emptying the list (nothing when it is empty).
template <class T>
std::optional<ListSplice<T>> clearSplice(const std::vector<T>& list) {
    if (list.empty()) return std::nullopt;
    return ListSplice<T>{0, list, {}};
}

}  // namespace ov
