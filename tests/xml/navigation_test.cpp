// Navigation: matching tag names, moving through a level and its children,
// entering and leaving elements, and that every failed move leaves the
// position where it was.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <ostream>
#include <string>
#include <vector>

#include "tests/helpers/test_rows.h"
#include "xml/xml_document.h"

namespace vexa::xml {
namespace {

using support::operator<<;

// The four observable fields of the position, compared as one value so that
// a failure shows the whole position at once.
struct Position {
    ElementIndex parent;
    ElementIndex current;
    ElementIndex child;
    std::int32_t kind;
};

bool operator==(const Position& a, const Position& b) {
    return a.parent == b.parent && a.current == b.current && a.child == b.child && a.kind == b.kind;
}

std::ostream& operator<<(std::ostream& os, const Position& p) {
    return os << "{parent " << p.parent << ", current " << p.current << ", child " << p.child << ", kind " << p.kind
              << '}';
}

Position positionOf(const XmlDocument& doc) {
    return {doc.parentIndex(), doc.currentIndex(), doc.childIndex(), doc.nodeKind()};
}

// What must hold after any move, whichever one came before.
void expectConsistent(const XmlDocument& doc) {
    const Position p = positionOf(doc);
    EXPECT_EQ(p.kind, p.current != 0 ? 1 : 0) << p;
    ASSERT_GE(p.current, 0);
    ASSERT_GE(p.child, 0);
    ASSERT_LT(p.current, doc.recordCount()) << p;
    ASSERT_LT(p.child, doc.recordCount()) << p;
    if (p.current != 0) {
        EXPECT_EQ(doc.record(p.current).parentElement, p.parent) << p;
    }
    if (p.child != 0) {
        EXPECT_EQ(doc.record(p.child).parentElement, p.current) << p;
    }
}

enum class Op { FindElement, FindChild, Enter, Leave, Rewind };

// One move and what it must give; `result` is ignored for Rewind.
struct Step {
    Op op;
    const char* name;
    bool result;
    Position after;
};

std::string printable(const char* name) {
    if (name == nullptr) return "null";
    std::string s = "\"";
    for (const char* c = name; *c != '\0'; ++c) s += *c == '\t' ? std::string("\\t") : std::string(1, *c);
    return s + "\"";
}

std::string describe(const Step& step) {
    switch (step.op) {
        case Op::FindElement: return "findElement(" + printable(step.name) + ")";
        case Op::FindChild: return "findChildElement(" + printable(step.name) + ")";
        case Op::Enter: return "enterElement()";
        case Op::Leave: return "leaveElement()";
        case Op::Rewind: return "rewindChildren()";
    }
    return "?";
}

bool apply(XmlDocument& doc, const Step& step) {
    switch (step.op) {
        case Op::FindElement: return doc.findElement(step.name);
        case Op::FindChild: return doc.findChildElement(step.name);
        case Op::Enter: return doc.enterElement();
        case Op::Leave: return doc.leaveElement();
        case Op::Rewind: doc.rewindChildren(); return step.result;
    }
    return !step.result;
}

// Runs the moves in order. Navigation only reads the document, so its text
// and its message must come out as they went in, faulty parse or not.
void runSteps(XmlDocument& doc, const std::vector<Step>& steps) {
    const std::string text = doc.text();
    const std::string message = doc.errorText();
    const std::int32_t records = doc.recordCount();
    for (std::size_t i = 0; i < steps.size(); ++i) {
        const Step& step = steps[i];
        SCOPED_TRACE("step " + std::to_string(i + 1) + ": " + describe(step));
        EXPECT_EQ(apply(doc, step), step.result);
        EXPECT_EQ(positionOf(doc), step.after);
        expectConsistent(doc);
    }
    EXPECT_EQ(doc.text(), text);
    EXPECT_EQ(doc.errorText(), message);
    EXPECT_EQ(doc.recordCount(), records);
}

constexpr Position Top = {0, 0, 0, 0};

// ---------------------------------------------------------------------------
// Tag-name match, seen through findChildElement on a fresh document: the root
// becomes current and the name picks one of its children, or none.

TEST(NavigationTest, ChildNameMatchesWholeTagNameUpToTerminator) {
    struct Case {
        const char* text;
        const char* name;
        ElementIndex child;  // 0: no match
    };
    // Record indices in document order: r 1, Number 2, Nu 3, Num 4, Num 5.
    const char* const nums = "<r><Number/><Nu/><Num k='v'/><Num/></r>";
    // Record indices: r 1, a=b 2, c[1] 3, d 4. Tag names are delimited in
    // place like any name: "=" ends one, "[" does not, white space does.
    const char* const delimited = "<r><a=b/><c[1]/><d\tx='1'/></r>";
    const Case cases[] = {
        {nums, "Num", 4},
        {nums, "Number", 2},
        {nums, "Nu", 3},
        // What follows one of " =/[]" is ignored, so these take the first Num.
        {nums, "Num[2]", 4},
        {nums, "Num x", 4},
        {nums, "Num=1", 4},
        {nums, "Num/y", 4},
        {nums, "Num]", 4},
        {nums, "Number ", 2},
        {nums, "Num\t", 0},
        {nums, "Num.", 0},
        {nums, "Numb", 0},
        {nums, "Numbers", 0},
        {nums, "N", 0},
        {nums, "num", 0},
        {nums, "NUM", 0},
        {nums, "r", 0},
        {nums, nullptr, 2},
        {nums, "", 2},
        {delimited, "a", 2},
        {delimited, "a=b", 2},
        {delimited, "c", 0},
        {delimited, "c[1]", 3},
        {delimited, "c[1] x", 3},
        {delimited, "d", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " with " + printable(c.name));
        XmlDocument doc;
        doc.parseText(c.text);
        EXPECT_EQ(doc.findChildElement(c.name), c.child != 0);
        // On a miss the root stays current: the first step of the search made it so.
        EXPECT_EQ(positionOf(doc), (Position{0, 1, c.child, 1}));
        expectConsistent(doc);
    }
}

// ---------------------------------------------------------------------------
// Scripted walks: every move is checked against the whole position.

struct Walk {
    std::string name;
    const char* text;
    std::vector<Step> steps;
};

const std::vector<Walk>& walks() {
    static const std::vector<Walk> Cases = {
        // r 1, Num 2, x 3, Num 4.
        {"child_search_continues_after_selected_child",
         "<r><Num>1</Num><x/><Num>2</Num></r>",
         {
             {Op::FindChild, "Num", true, {0, 1, 2, 1}},
             {Op::FindChild, "Num", true, {0, 1, 4, 1}},
             {Op::FindChild, "Num", false, {0, 1, 4, 1}},
             // Past the last child every name fails, even one that matches any child.
             {Op::FindChild, "x", false, {0, 1, 4, 1}},
             {Op::FindChild, nullptr, false, {0, 1, 4, 1}},
             {Op::FindChild, "", false, {0, 1, 4, 1}},
             {Op::Rewind, nullptr, true, {0, 1, 0, 1}},
             {Op::FindChild, "Num", true, {0, 1, 2, 1}},
             {Op::FindChild, "", true, {0, 1, 3, 1}},
             {Op::FindChild, nullptr, true, {0, 1, 4, 1}},
             {Op::Rewind, nullptr, true, {0, 1, 0, 1}},
             {Op::FindChild, "missing", false, {0, 1, 0, 1}},
         }},
        // x 1, a 2, x 3: the root is never its own child, whatever its name.
        {"fresh_child_search_looks_only_below_root",
         "<x><a/><x/></x>",
         {
             {Op::FindChild, "x", true, {0, 1, 3, 1}},
         }},
        // The root made current by the first step stays current after a miss.
        {"fresh_child_search_miss_keeps_root_current",
         "<r><a/></r>",
         {
             {Op::FindChild, "r", false, {0, 1, 0, 1}},
             {Op::FindChild, "a", true, {0, 1, 2, 1}},
         }},
        {"fresh_child_search_on_empty_root",
         "<r/>",
         {
             {Op::FindChild, nullptr, false, {0, 1, 0, 1}},
             {Op::FindElement, nullptr, false, {0, 1, 0, 1}},
             {Op::FindElement, "r", false, {0, 1, 0, 1}},
         }},
        // a 1, b 2, a 3, all top-level: the parse reports a sibling of the root.
        {"find_element_walks_top_level_by_name",
         "<a/><b/><a/>",
         {
             {Op::FindElement, "a", true, {0, 1, 0, 1}},
             {Op::FindElement, "a", true, {0, 3, 0, 1}},
             {Op::FindElement, "a", false, {0, 3, 0, 1}},
             // The search starts after the current element, never before it.
             {Op::FindElement, "b", false, {0, 3, 0, 1}},
         }},
        {"find_element_without_name_takes_each_in_turn",
         "<a/><b/><a/>",
         {
             {Op::FindElement, nullptr, true, {0, 1, 0, 1}},
             {Op::FindElement, "", true, {0, 2, 0, 1}},
             {Op::FindElement, nullptr, true, {0, 3, 0, 1}},
             {Op::FindElement, "", false, {0, 3, 0, 1}},
         }},
        {"find_element_name_match",
         "<Number/><Nu/><Num/><Num x='1'/>",
         {
             {Op::FindElement, "Num[1]", true, {0, 3, 0, 1}},
             {Op::FindElement, "Num", true, {0, 4, 0, 1}},
         }},
        // a 1, c 2, b 3: a found element comes without a selected child.
        {"find_element_clears_selected_child",
         "<a><c/></a><b/>",
         {
             {Op::FindChild, "c", true, {0, 1, 2, 1}},
             {Op::FindElement, "b", true, {0, 3, 0, 1}},
             {Op::FindChild, nullptr, false, {0, 3, 0, 1}},
         }},
        // r 1, a 2, c 3, b 4.
        {"enter_and_leave",
         "<r><a><c/></a><b/></r>",
         {
             {Op::Enter, nullptr, false, Top},
             {Op::Leave, nullptr, false, Top},
             {Op::Rewind, nullptr, true, Top},
             {Op::FindChild, "a", true, {0, 1, 2, 1}},
             {Op::Enter, nullptr, true, {1, 2, 0, 1}},
             {Op::Leave, nullptr, true, {0, 1, 2, 1}},
             {Op::Enter, nullptr, true, {1, 2, 0, 1}},
             {Op::FindChild, "c", true, {1, 2, 3, 1}},
             {Op::Enter, nullptr, true, {2, 3, 0, 1}},
             // Entering without a selected child lands before the first child.
             {Op::Enter, nullptr, true, {3, 0, 0, 0}},
             {Op::Enter, nullptr, false, {3, 0, 0, 0}},
             {Op::FindElement, nullptr, false, {3, 0, 0, 0}},
             {Op::Rewind, nullptr, true, {3, 0, 0, 0}},
             {Op::Leave, nullptr, true, {2, 3, 0, 1}},
             {Op::Leave, nullptr, true, {1, 2, 3, 1}},
             {Op::Leave, nullptr, true, {0, 1, 2, 1}},
             {Op::Leave, nullptr, false, {0, 1, 2, 1}},
             // The element left is the selected child: the search goes on after it.
             {Op::FindChild, nullptr, true, {0, 1, 4, 1}},
             {Op::FindChild, "a", false, {0, 1, 4, 1}},
             {Op::Rewind, nullptr, true, {0, 1, 0, 1}},
             {Op::Enter, nullptr, true, {1, 0, 0, 0}},
             // findElement now searches the children of the entered element.
             {Op::FindElement, "b", true, {1, 4, 0, 1}},
             {Op::FindElement, "a", false, {1, 4, 0, 1}},
             {Op::Leave, nullptr, true, {0, 1, 4, 1}},
         }},
        // r 1, a 2, c 3, d 4, b 5. After entering r with no child selected,
        // findChildElement makes r's first child current and searches its
        // children; a miss keeps that first step.
        {"child_search_after_entering_without_child",
         "<r><a><c/><d/></a><b/></r>",
         {
             {Op::FindElement, "r", true, {0, 1, 0, 1}},
             {Op::Enter, nullptr, true, {1, 0, 0, 0}},
             {Op::FindChild, "d", true, {1, 2, 4, 1}},
             {Op::Leave, nullptr, true, {0, 1, 2, 1}},
             {Op::Rewind, nullptr, true, {0, 1, 0, 1}},
             {Op::Enter, nullptr, true, {1, 0, 0, 0}},
             {Op::FindChild, "b", false, {1, 2, 0, 1}},
         }},
        // x 1, e 2. Inside the empty e nothing can be found, and the top-level
        // element named x must not be taken instead.
        {"child_search_inside_entered_leaf_finds_nothing",
         "<x><e/></x>",
         {
             {Op::FindChild, "e", true, {0, 1, 2, 1}},
             {Op::Enter, nullptr, true, {1, 2, 0, 1}},
             {Op::Enter, nullptr, true, {2, 0, 0, 0}},
             {Op::FindChild, "x", false, {2, 0, 0, 0}},
             {Op::FindChild, "e", false, {2, 0, 0, 0}},
             {Op::FindChild, nullptr, false, {2, 0, 0, 0}},
             {Op::FindChild, "", false, {2, 0, 0, 0}},
             {Op::FindElement, "x", false, {2, 0, 0, 0}},
             {Op::Leave, nullptr, true, {1, 2, 0, 1}},
         }},
        {"child_search_inside_entered_empty_root_finds_nothing",
         "<x/>",
         {
             {Op::FindElement, "x", true, {0, 1, 0, 1}},
             {Op::Enter, nullptr, true, {1, 0, 0, 0}},
             {Op::FindChild, "x", false, {1, 0, 0, 0}},
             {Op::FindChild, nullptr, false, {1, 0, 0, 0}},
             {Op::Leave, nullptr, true, {0, 1, 0, 1}},
         }},
        // r 1, a 2, b 3: a was closed by the parse and b moved up behind it.
        {"recovered_tree_is_walked_by_its_links",
         "<r><a><b/></r>",
         {
             {Op::FindChild, "b", true, {0, 1, 3, 1}},
             {Op::Rewind, nullptr, true, {0, 1, 0, 1}},
             {Op::FindChild, "a", true, {0, 1, 2, 1}},
             {Op::Enter, nullptr, true, {1, 2, 0, 1}},
             {Op::FindChild, nullptr, false, {1, 2, 0, 1}},
         }},
        // a 1, b 2: b moved up to the top level behind the unclosed a.
        {"recovered_top_level_sibling",
         "<a><b/>",
         {
             {Op::FindChild, "b", false, {0, 1, 0, 1}},
             {Op::FindElement, "b", true, {0, 2, 0, 1}},
         }},
    };
    return Cases;
}

class NavigationWalkTest : public ::testing::TestWithParam<Walk> {};

TEST_P(NavigationWalkTest, EachMoveGivesItsPosition) {
    const Walk& w = GetParam();
    XmlDocument doc;
    doc.parseText(w.text);
    ASSERT_EQ(positionOf(doc), Top);
    runSteps(doc, w.steps);
}

INSTANTIATE_TEST_SUITE_P(Navigation, NavigationWalkTest, ::testing::ValuesIn(walks()), support::RowName{});

// ---------------------------------------------------------------------------

TEST(NavigationTest, DocumentWithoutRootOffersNothingToFind) {
    const char* const texts[] = {nullptr, "", "  \n", "text only", "<!--c-->", "</x>", "<?pi?>", "<a"};
    const std::vector<Step> steps = {
        {Op::FindElement, nullptr, false, Top}, {Op::FindElement, "x", false, Top},
        {Op::FindChild, nullptr, false, Top},   {Op::FindChild, "x", false, Top},
        {Op::Enter, nullptr, false, Top},       {Op::Leave, nullptr, false, Top},
        {Op::Rewind, nullptr, true, Top},       {Op::FindChild, "", false, Top},
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text ? text : "null");
        XmlDocument doc;
        doc.parseText(text);
        ASSERT_EQ(doc.record(0).firstChild, 0);
        runSteps(doc, steps);
    }
}

// The register lookup's walk: Plugin entries of the root, each entered and
// searched from its first child for Num and FullPath, then left so that the
// next Plugin search continues after it.
TEST(NavigationTest, RegisterWalkVisitsEachPluginInTurn) {
    // PluginRegister 1; Plugin 2 with Num 3, FullPath 4; Other 5;
    // Plugin 6 with FullPath 7, Num 8.
    XmlDocument doc;
    ASSERT_TRUE(
        doc.parseText("<PluginRegister>\n"
                      "  <Plugin><Num>1</Num><FullPath>a.dll</FullPath></Plugin>\n"
                      "  <Other/>\n"
                      "  <Plugin><FullPath>b.dll</FullPath><Num>2</Num></Plugin>\n"
                      "</PluginRegister>\n"));

    ASSERT_TRUE(doc.findChildElement("Plugin"));
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 2, 1}));
    ASSERT_TRUE(doc.enterElement());
    EXPECT_EQ(positionOf(doc), (Position{1, 2, 0, 1}));
    doc.rewindChildren();
    ASSERT_TRUE(doc.findChildElement("Num"));
    EXPECT_EQ(doc.childText(), "1");
    doc.rewindChildren();
    ASSERT_TRUE(doc.findChildElement("FullPath"));
    EXPECT_EQ(doc.childText(), "a.dll");
    EXPECT_EQ(positionOf(doc), (Position{1, 2, 4, 1}));
    ASSERT_TRUE(doc.leaveElement());
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 2, 1}));

    ASSERT_TRUE(doc.findChildElement("Plugin"));
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 6, 1}));
    ASSERT_TRUE(doc.enterElement());
    doc.rewindChildren();
    ASSERT_TRUE(doc.findChildElement("Num"));
    EXPECT_EQ(doc.childText(), "2");
    // FullPath comes before Num here: without a rewind it is not found.
    EXPECT_FALSE(doc.findChildElement("FullPath"));
    EXPECT_EQ(positionOf(doc), (Position{1, 6, 8, 1}));
    doc.rewindChildren();
    ASSERT_TRUE(doc.findChildElement("FullPath"));
    EXPECT_EQ(doc.childText(), "b.dll");
    ASSERT_TRUE(doc.leaveElement());
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 6, 1}));

    EXPECT_FALSE(doc.findChildElement("Plugin"));
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 6, 1}));
    expectConsistent(doc);
}

TEST(NavigationTest, NewParseStartsAtTopOfTheNewTree) {
    XmlDocument doc;
    doc.parseText("<a><b><c/><d/></b></a>");
    ASSERT_TRUE(doc.findChildElement("b"));
    ASSERT_TRUE(doc.enterElement());
    ASSERT_TRUE(doc.findChildElement("d"));
    ASSERT_EQ(positionOf(doc), (Position{1, 2, 4, 1}));

    doc.parseText("<x><y/></x>");
    EXPECT_EQ(positionOf(doc), Top);
    EXPECT_FALSE(doc.findChildElement("d"));
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 0, 1}));
    EXPECT_TRUE(doc.findChildElement("y"));
    EXPECT_EQ(positionOf(doc), (Position{0, 1, 2, 1}));
    expectConsistent(doc);
}

}  // namespace
}  // namespace vexa::xml
