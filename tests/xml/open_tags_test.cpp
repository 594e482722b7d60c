// The search for the innermost open start tag that an end tag names, against
// the naming rule applied to every entry from the innermost outward: names
// made of few bytes, most of them the bytes that a name may go on with, so
// that prefixes, pieces and repeated names meet often, and stacks deep enough
// that the search lists its entries in the index and then loses them again.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "xml/open_tags.h"
#include "xml/tag_name_match.h"

namespace vexa::xml::detail {
namespace {

// All names of one run lie in one text, as the parse's do.
class NameText {
public:
    explicit NameText(std::mt19937& random) {
        for (int i = 0; i < NameCount; ++i) {
            const auto start = static_cast<std::int32_t>(text_.size());
            const std::size_t length = random() % 6;
            for (std::size_t b = 0; b < length; ++b) {
                text_ += Alphabet[random() % Alphabet.size()];
            }
            names_.push_back(TagName{start, static_cast<std::int32_t>(text_.size()) - start});
        }
    }

    const char* text() const { return text_.c_str(); }
    const TagName& pick(std::mt19937& random) const { return names_[random() % names_.size()]; }
    std::string_view view(const TagName& name) const {
        return std::string_view(text_).substr(static_cast<std::size_t>(name.start),
                                              static_cast<std::size_t>(name.length));
    }

private:
    static constexpr int NameCount = 40;
    static constexpr std::string_view Alphabet = "ab= []/";

    std::string text_;
    std::vector<TagName> names_;
};

std::size_t naiveDepthNamedBy(const NameText& names, const std::vector<TagName>& stack, std::string_view endName) {
    for (std::size_t depth = stack.size(); depth > 0; --depth) {
        if (namesTag(names.view(stack[depth - 1]), endName)) {
            return depth;
        }
    }
    return 0;
}

TEST(OpenTagStack, InnermostNamedEntryIsTheOneTheRuleFindsFirst) {
    std::mt19937 random(11);
    for (int run = 0; run < 300; ++run) {
        const NameText names(random);
        OpenTagStack stack(names.text());
        std::vector<TagName> model;
        for (int step = 0; step < 400; ++step) {
            const unsigned action = random() % 20;
            if (action < 10) {
                const TagName& name = names.pick(random);
                stack.push(name);
                model.push_back(name);
            } else if (action < 12 && !model.empty()) {
                stack.pop();
                model.pop_back();
            } else if (action < 13 && !model.empty()) {
                const std::size_t depth = random() % model.size();
                stack.truncate(depth);
                model.resize(depth);
            } else {
                const std::string_view endName = names.view(names.pick(random));
                ASSERT_EQ(stack.depthNamedBy(endName), naiveDepthNamedBy(names, model, endName))
                    << "run " << run << ", step " << step << ", end tag name \"" << endName << "\"";
            }
            ASSERT_EQ(stack.size(), model.size());
        }
    }
}

// Hand-picked names around the pieces: "a=b=c" answers to "a", "a=b" and
// itself; a piece that starts a name ("=x") and the empty name.
TEST(OpenTagStack, NamesCutIntoPieces) {
    const std::string text =
        "a=b=c"
        "a"
        "=x"
        "a["
        "b";
    OpenTagStack stack(text.c_str());
    const TagName filler{10, 1};  // "b", pushed to make the stack deep
    stack.push(TagName{0, 5});    // depth 1: "a=b=c"
    stack.push(TagName{5, 1});    // depth 2: "a"
    stack.push(TagName{6, 2});    // depth 3: "=x"
    stack.push(TagName{8, 2});    // depth 4: "a["
    for (std::size_t i = 0; i < 2 * OpenTagStack::EntriesWalkedBeforeIndexing; ++i) {
        stack.push(filler);
    }
    struct Case {
        std::string_view endName;
        std::size_t depth;
    };
    const Case cases[] = {
        {"a", 4},   {"a[", 4}, {"a=", 0}, {"a=b", 1}, {"a=b=c", 1}, {"a=b=", 0},
        {"a=c", 0}, {"", 3},   {"=x", 3}, {"=", 0},   {"x", 0},     {"b", 0},
    };
    for (int round = 0; round < 2; ++round) {
        for (const Case& c : cases) {
            const std::size_t expected = c.endName == "b" ? (round == 0 ? stack.size() : 0) : c.depth;
            EXPECT_EQ(stack.depthNamedBy(c.endName), expected) << "\"" << c.endName << "\" in round " << round;
        }
        // Without the fillers the search starts again below the entries it listed.
        stack.truncate(4);
    }
    stack.truncate(2);
    EXPECT_EQ(stack.depthNamedBy("a"), 2u);
    EXPECT_EQ(stack.depthNamedBy("a["), 0u);
}

}  // namespace
}  // namespace vexa::xml::detail
