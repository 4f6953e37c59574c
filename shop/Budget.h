#pragma once
// A bound on what the server's connections hold at once (bytes of bodies or
// answers, places in a lane's queue), shared by every thread, and one
// holder's share of it.
#include <atomic>
#include <cstdint>

namespace velisto::shopserver {

class Budget {
public:
    explicit Budget(std::uint64_t bound) : bound_(bound) {}
    Budget(const Budget &) = delete;
    Budget &operator=(const Budget &) = delete;

    // Takes `amount` when it fits beside all that is taken; takes nothing and
    // says false when it does not.
    bool take(std::uint64_t amount);
    void give(std::uint64_t amount);

private:
    const std::uint64_t bound_;
    std::atomic<std::uint64_t> taken_{0};
};

// What one holder has taken of a budget, given back once: when it is
// released, at the latest when it goes.
class BudgetShare {
public:
    BudgetShare() = default;
    BudgetShare(BudgetShare &&other) noexcept;
    BudgetShare &operator=(BudgetShare &&other) noexcept;
    ~BudgetShare() { release(); }

    // Gives back what is held, then takes `amount`; false (holding nothing)
    // when it does not fit.
    bool take(Budget &budget, std::uint64_t amount);
    void release();

private:
    Budget *budget_ = nullptr;
    std::uint64_t amount_ = 0;
};

} // namespace velisto::shopserver
