#include "xml/open_tags.h"

#include <algorithm>
#include <array>

#include "xml/tag_name_match.h"

namespace vexa::xml::detail {

namespace {

bool isContinuation(char c) {
    static const std::array<bool, 256> Continuations = [] {
        std::array<bool, 256> table{};
        for (const char member : TagNameContinuations) {
            table[static_cast<unsigned char>(member)] = true;
        }
        return table;
    }();
    return Continuations[static_cast<unsigned char>(c)];
}

// The first continuation byte of `name` from `from` on, or the name's end.
std::size_t nextContinuation(std::string_view name, std::size_t from) {
    while (from < name.size() && !isContinuation(name[from])) {
        ++from;
    }
    return from;
}

// The end of the piece of `name` that starts at `from`: the next
// continuation byte after `from`, or the name's end.
std::size_t pieceEnd(std::string_view name, std::size_t from) {
    return nextContinuation(name, from + 1);
}

// The first piece runs up to the first continuation byte, which may be the
// name's first byte: then the first piece is empty.
std::size_t firstPieceEnd(std::string_view name) {
    return nextContinuation(name, 0);
}

// Calls visit(piece) for each piece of `name` in order; stops early when it
// returns false, and answers whether every piece was visited.
template <typename Visit>
bool forEachPiece(std::string_view name, Visit visit) {
    std::size_t end = firstPieceEnd(name);
    if (!visit(name.substr(0, end))) {
        return false;
    }
    while (end < name.size()) {
        const std::size_t start = end;
        end = pieceEnd(name, start);
        if (!visit(name.substr(start, end - start))) {
            return false;
        }
    }
    return true;
}

}  // namespace

std::int32_t NameIndex::childNode(std::int32_t parent, std::string_view piece) {
    const auto [found, added] =
        children_.try_emplace(PieceKey{parent, piece}, static_cast<std::int32_t>(topListing_.size()));
    if (added) {
        topListing_.push_back(None);
    }
    return found->second;
}

std::int32_t NameIndex::existingChildNode(std::int32_t parent, std::string_view piece) const {
    const auto found = children_.find(PieceKey{parent, piece});
    return found == children_.end() ? None : found->second;
}

void NameIndex::list(std::int32_t node, std::int32_t entry) {
    listings_.push_back(Listing{node, topListing_[static_cast<std::size_t>(node)], entry});
    topListing_[static_cast<std::size_t>(node)] = static_cast<std::int32_t>(listings_.size() - 1);
}

void NameIndex::add(std::string_view name, std::int32_t entry) {
    if (name != lastAdded_ || lastAddedPath_.empty()) {
        lastAddedPath_.clear();
        std::int32_t node = RootNode;
        forEachPiece(name, [&](std::string_view piece) {
            node = childNode(node, piece);
            lastAddedPath_.push_back(node);
            return true;
        });
        lastAdded_ = name;
    }
    for (const std::int32_t node : lastAddedPath_) {
        list(node, entry);
    }
}

void NameIndex::removeFrom(std::int32_t entry) {
    while (!listings_.empty() && listings_.back().entry >= entry) {
        const Listing& last = listings_.back();
        topListing_[static_cast<std::size_t>(last.node)] = last.below;
        listings_.pop_back();
    }
}

std::int32_t NameIndex::innermostNamedBy(std::string_view name) const {
    std::int32_t node = RootNode;
    const bool found = forEachPiece(name, [&](std::string_view piece) {
        node = existingChildNode(node, piece);
        return node != None;
    });
    if (!found) {
        return None;
    }
    const std::int32_t top = topListing_[static_cast<std::size_t>(node)];
    return top == None ? None : listings_[static_cast<std::size_t>(top)].entry;
}

std::size_t OpenTagStack::depthNamedBy(std::string_view endTagName) {
    const std::size_t unindexed = depth_ - indexedDepth_;
    const std::size_t walkedTo = depth_ - std::min(unindexed, EntriesWalkedBeforeIndexing);
    for (std::size_t depth = depth_; depth > walkedTo; --depth) {
        if (namesTag(nameOf(entries_[depth - 1]), endTagName)) {
            return depth;
        }
    }
    // Entries that a search could not walk are listed, once each; from then
    // on the index answers for them.
    if (unindexed > EntriesWalkedBeforeIndexing) {
        indexUpToDepth();
    }
    if (indexedDepth_ == 0) {
        return 0;
    }
    return depthFromIndex(endTagName);
}

std::size_t OpenTagStack::depthFromIndex(std::string_view endTagName) {
    if (answeredAtChange_ != indexChanges_ || answeredName_ != endTagName) {
        // The depth of the innermost entry the name names: 0 when it names none.
        const std::int32_t namedDepth = index_.innermostNamedBy(endTagName) + 1;
        answeredDepth_ = static_cast<std::size_t>(namedDepth);
        answeredName_ = endTagName;
        answeredAtChange_ = indexChanges_;
    }
    return answeredDepth_;
}

void OpenTagStack::indexUpToDepth() {
    for (std::size_t entry = indexedDepth_; entry < depth_; ++entry) {
        index_.add(nameOf(entries_[entry]), static_cast<std::int32_t>(entry));
    }
    indexedDepth_ = depth_;
    ++indexChanges_;
}

void OpenTagStack::unindexFrom(std::size_t depth) {
    index_.removeFrom(static_cast<std::int32_t>(depth));
    indexedDepth_ = depth;
    ++indexChanges_;
}

}  // namespace vexa::xml::detail
