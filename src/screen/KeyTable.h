#pragma once

#include <algorithm>
#include <cstddef>
#include <iterator>

#include "platform/Key.h"

namespace zephyra {

// The keys of a screen as a table of rows {key, action}; the row of a key, or nullptr for a key
// the screen ignores.
template <class Row, std::size_t N>
const Row* findKeyRow(const Row (&table)[N], const Key& key) {
    const Row* row = std::find_if(std::begin(table), std::end(table),
                                  [&](const Row& r) { return r.key == key; });
    return row == std::end(table) ? nullptr : row;
}

}  // namespace zephyra
