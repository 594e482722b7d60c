#include "xml/table_storage.h"

#include <cstdlib>

namespace vexa::xml::detail {

void* allocateTableStorage(std::size_t bytes) noexcept {
    return std::malloc(bytes);
}

void* resizeTableStorage(void* storage, std::size_t bytes) noexcept {
    return std::realloc(storage, bytes);
}

void freeTableStorage(void* storage) noexcept {
    std::free(storage);
}

}  // namespace vexa::xml::detail
