/*
 * Keeps a shared count of what is taken from a fixed bound with one atomic counter, and lets a
 * BudgetShare hold one amount of one Budget. The share gives that amount back when it is released,
 * when it takes again, when it is move-assigned over, and when it is destroyed.
 */
#include "shop/Budget.h"

#include <utility>

namespace velisto::shopserver {

bool Budget::take(std::uint64_t amount)
{
    // The amount is added first and checked afterwards. For example, with a bound of 100 and 70
    // already taken, a take of 40 gives 110, which is over 100, so the 40 is subtracted again and
    // the call returns false.
    if (taken_.fetch_add(amount) + amount <= bound_)
        return true;
    taken_ -= amount;
    return false;
}

void Budget::give(std::uint64_t amount) { taken_ -= amount; }

BudgetShare::BudgetShare(BudgetShare &&other) noexcept
    : budget_(std::exchange(other.budget_, nullptr)), amount_(std::exchange(other.amount_, 0))
{
}

BudgetShare &BudgetShare::operator=(BudgetShare &&other) noexcept
{
    if (this != &other) {
        release();
        budget_ = std::exchange(other.budget_, nullptr);
        amount_ = std::exchange(other.amount_, 0);
    }
    return *this;
}

bool BudgetShare::take(Budget &budget, std::uint64_t amount)
{
    // Whatever was held is given back first, so a take that fails leaves this share holding
    // nothing.
    release();
    if (!budget.take(amount))
        return false;
    budget_ = &budget;
    amount_ = amount;
    return true;
}

void BudgetShare::release()
{
    if (budget_)
        budget_->give(amount_);
    budget_ = nullptr;
    amount_ = 0;
}

} // namespace velisto::shopserver
