// Primitives on TextList.
#ifndef ZELVORA_VALUES_TEXT_LIST_H_
#define ZELVORA_VALUES_TEXT_LIST_H_

#include "values/value_types.h"

namespace zelvora {

// Number of elements; 0 for a new list.
Integer list_count(const TextList& list);

// Adds a copy of `text` as the last element.
void list_append(TextList& list, const Text& text);

}  // namespace zelvora

#endif  // ZELVORA_VALUES_TEXT_LIST_H_
