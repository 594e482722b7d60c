#include "element_counts.h"

#include <pugixml.hpp>

#include "xml/xml_document.h"

namespace vexa::bench {
namespace {

constexpr std::int64_t rejected = -1;

class ElementCounter final : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override {
        if (node.type() == pugi::node_element) {
            ++count;
        }
        return true;
    }

    std::int64_t count = 0;
};

}  // namespace

std::int64_t countElementsWithOurs(const std::string& nulTerminatedText) {
    vexa::xml::XmlDocument document;
    if (!document.parseText(nulTerminatedText.c_str())) {
        return rejected;
    }
    // One record stands for the document itself.
    return document.recordCount() - 1;
}

std::int64_t countElementsWithPugixml(const std::string& nulTerminatedText) {
    pugi::xml_document document;
    if (!document.load_buffer(nulTerminatedText.data(), nulTerminatedText.size())) {
        return rejected;
    }
    // The walk does not visit the document node itself, only what lies below.
    ElementCounter counter;
    document.traverse(counter);
    return counter.count;
}

}  // namespace vexa::bench
