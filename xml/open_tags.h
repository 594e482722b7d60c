// Internal to the reader: the start tags of the open elements during one
// parse, and the search for the innermost one that an end tag names. In a
// well-nested document that is the innermost element itself and the search
// is one comparison; an end tag that names none of many open elements, over
// and over, would make a walk through all of them each time quadratic, so
// the stack puts its deeper entries into an index by name once a walk has
// gone past a few of them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "xml/byte_runs.h"

namespace vexa::xml::detail {

// A tag's name, in place in the text.
struct TagName {
    std::int32_t start;
    std::int32_t length;

    // The name from `first` through `last`, both inclusive, as a cursor bounds
    // it; `last` is `first` - 1 when it is empty.
    static TagName bounded(std::int32_t first, std::int32_t last) { return TagName{first, last + 1 - first}; }
};

// The entries that a name names, by the rule of tag_name_match.h: a start
// tag's name answers to each of its prefixes that ends where the name ends
// or before one of its continuation bytes. Cut at those bytes, a name is a
// path of pieces, each piece after the first starting with the byte it was
// cut at, and every prefix that it answers to is a node on that path; an
// entry is listed at every node of its path, innermost on top, and an end
// tag's name finds its node by the same cuts. Adding or finding a name costs
// its length plus one step per piece, whatever else is listed.
class NameIndex {
public:
    // Lists `entry` under every prefix that `name` answers to. Entries are
    // added in rising order.
    void add(std::string_view name, std::int32_t entry);
    // Unlists every entry from `entry` on.
    void removeFrom(std::int32_t entry);
    // The highest entry that `name` names, or -1.
    std::int32_t innermostNamedBy(std::string_view name) const;

private:
    static constexpr std::int32_t RootNode = 0;
    static constexpr std::int32_t None = -1;

    struct PieceKey {
        std::int32_t parentNode;
        std::string_view piece;
        bool operator==(const PieceKey& other) const { return parentNode == other.parentNode && piece == other.piece; }
    };
    // FNV-1a over the node and the piece: pieces are mostly short, and a
    // call into a general string hash costs more than hashing them here.
    struct PieceKeyHash {
        std::size_t operator()(const PieceKey& key) const {
            std::uint64_t hash = 0xCBF29CE484222325ull ^ static_cast<std::uint32_t>(key.parentNode);
            for (const char c : key.piece) {
                hash = (hash ^ static_cast<unsigned char>(c)) * 0x100000001B3ull;
            }
            return static_cast<std::size_t>(hash);
        }
    };
    // One entry listed at one node, above the entry listed there before it.
    struct Listing {
        std::int32_t node;
        std::int32_t below;
        std::int32_t entry;
    };

    std::int32_t childNode(std::int32_t parent, std::string_view piece);
    std::int32_t existingChildNode(std::int32_t parent, std::string_view piece) const;
    void list(std::int32_t node, std::int32_t entry);

    std::unordered_map<PieceKey, std::int32_t, PieceKeyHash> children_;
    std::vector<std::int32_t> topListing_{None};  // per node; the root's first
    std::vector<Listing> listings_;               // in the order of their entries
    // The nodes of the name added last: open elements often repeat a name,
    // and then its path is known without a look-up.
    std::string_view lastAdded_;
    std::vector<std::int32_t> lastAddedPath_;
};

// The names of the open elements' start tags, innermost last. Storage only
// grows, and apart from the push that outgrows it and the index of a long
// search, nothing here allocates.
class OpenTagStack {
public:
    static constexpr std::size_t InitialCapacity = 64;
    // How many unlisted entries a search compares one by one, innermost
    // first, before it lists them all in the index: few enough that a search
    // that finds nothing stays cheap, and documents that nest well never
    // build the index.
    static constexpr std::size_t EntriesWalkedBeforeIndexing = 8;

    explicit OpenTagStack(const char* text) : text_(text), entries_(InitialCapacity) {}

    std::size_t size() const { return depth_; }
    bool empty() const { return depth_ == 0; }
    const TagName& operator[](std::size_t index) const { return entries_[index]; }
    const TagName& innermost() const { return entries_[depth_ - 1]; }

    VEXA_XML_INLINE void push(const TagName& tag) {
        if (depth_ == entries_.size()) {
            grow();
        }
        entries_[depth_++] = tag;
    }
    // As push when `kept`, else nothing that anyone sees: the entry is
    // written above the top either way, which spares the parse a branch on
    // whether a start tag was empty.
    VEXA_XML_INLINE void pushIf(const TagName& tag, bool kept) {
        if (depth_ == entries_.size()) {
            grow();
        }
        entries_[depth_] = tag;
        depth_ += static_cast<std::size_t>(kept);
    }
    VEXA_XML_INLINE void pop() { truncate(depth_ - 1); }
    VEXA_XML_INLINE void truncate(std::size_t depth) {
        depth_ = depth;
        if (depth_ < indexedDepth_) {
            unindexFrom(depth_);
        }
    }

    // The depth (1 for the outermost) of the innermost entry that the end
    // tag's name names, 0 when none does.
    std::size_t depthNamedBy(std::string_view endTagName);

    std::string_view nameOf(const TagName& name) const {
        return std::string_view(text_ + name.start, static_cast<std::size_t>(name.length));
    }

private:
    void grow() { entries_.resize(entries_.size() * 2); }
    void indexUpToDepth();
    void unindexFrom(std::size_t depth);
    std::size_t depthFromIndex(std::string_view endTagName);

    const char* const text_;
    std::vector<TagName> entries_;
    std::size_t depth_ = 0;
    std::size_t indexedDepth_ = 0;  // the entries below it are listed in index_
    NameIndex index_;
    // The index's last answer, which holds until the index changes: an end
    // tag that names nothing tends to come again and again.
    std::uint64_t indexChanges_ = 0;
    std::uint64_t answeredAtChange_ = ~std::uint64_t{0};
    std::string_view answeredName_;
    std::size_t answeredDepth_ = 0;
};

}  // namespace vexa::xml::detail
