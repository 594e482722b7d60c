// Internal to the reader: the one rule by which a name that may carry a suffix
// names an element. An end tag closes a start tag this way (the start tag's
// name as scanned may run on, as in "a=b"), and a search name finds an element
// this way ("Num[2]" finds "Num").
#pragma once

#include <string_view>

namespace vexa::xml::detail {

// What may follow the tag name; the rest is not interpreted.
inline constexpr std::string_view TagNameContinuations = " =/[]";

// `name` is `tagName`, or `tagName` followed by one of TagNameContinuations.
inline bool namesTag(std::string_view name, std::string_view tagName) {
    const std::size_t n = tagName.size();
    if (name.substr(0, n) != tagName) {
        return false;
    }
    return name.size() == n || TagNameContinuations.find(name[n]) != std::string_view::npos;
}

}  // namespace vexa::xml::detail
