#pragma once
// A refresh's columns put in ascending topic id order, the last column of
// each id kept. The client hands out its topic ids densely from 0, so the
// columns are placed by their ids through a table that one client's
// refreshes share, instead of being sorted: no refresh sorts its values or
// allocates a table of its own.

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace tickora {

class BatchOrder {
public:
    // A column of a connected topic: its id and where its value lies in the
    // array's data.
    struct Column {
        std::int32_t topicId;
        std::uint32_t cell;
    };
    // A later column of an id and the column it replaces.
    struct Replaced {
        std::uint32_t held;
        std::uint32_t incoming;
    };

    // Starts a refresh: no columns.
    void clear() { columns_.clear(); }
    // The refresh's columns in the server's order.
    void add(std::int32_t topicId, std::uint32_t cell) { columns_.push_back({topicId, cell}); }
    bool empty() const { return columns_.empty(); }

    // Puts the columns added in ascending id order, the last of each id.
    void order();
    // After order(): the columns kept, ascending by id.
    std::span<const Column> ordered() const { return ordered_; }
    // After order(): each later column of an id with the one it replaces, in
    // the server's order.
    const std::vector<Replaced>& replaced() const { return replaced_; }

private:
    // Ids are placed in groups of eight consecutive ids (a scrip's topics):
    // the groups met are sorted, then each group's columns read in id order.
    static constexpr std::int32_t kGroupShift = 3;
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // Ids from this far are no client's dense ids: they are sorted.
    static constexpr std::int32_t kPlacedLimit = 1 << 20;
    struct Group {
        std::uint32_t column[1 << kGroupShift];  // into columns_, or kNone
    };
    // Where a group's columns wait in this refresh; `refresh` tells whether
    // the entry is this refresh's.
    struct Slot {
        std::uint32_t refresh = 0;
        std::uint32_t group = 0;
    };

    // The highest id when every id is one a table holds.
    std::optional<std::int32_t> highestPlaceable() const;
    std::span<const Column> placeByGroups(std::int32_t highest);
    std::span<const Column> sortById();

    // The scratch below only grows: a refresh allocates nothing once the
    // client has seen its largest refresh.
    std::vector<Column> columns_;
    std::vector<Column> placed_;
    std::span<const Column> ordered_;
    std::vector<Replaced> replaced_;
    // Shared by the refreshes: by group number, up to the highest met.
    std::vector<Slot> slots_;
    std::uint32_t refresh_ = 0;
    // This refresh's groups, and their numbers as met.
    std::vector<Group> groups_;
    std::vector<std::int32_t> groupsMet_;
};

}  // namespace tickora
