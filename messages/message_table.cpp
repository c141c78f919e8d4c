/*
 * Looks up a text by key with a binary search that relies on the table being sorted by key.
 */
#include "messages/message_table.hpp"

#include <algorithm>

namespace vestra::messages {

const char* findMessage(MessageTable table, std::int32_t key) {
    auto it =
        std::lower_bound(table.begin(), table.end(), key,
                         [](const MessageEntry& entry, std::int32_t k) { return entry.key < k; });
    // A missing key lands on the next larger one: among keys 1 and 5, a search for 3 stops at 5.
    if (it == table.end() || it->key != key) return nullptr;
    return it->text;
}

}  // namespace vestra::messages
