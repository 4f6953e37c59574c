#pragma once
// A raster plane: 601 x 601 cells addressed (x, y), column from the left and
// row from the top, stored row by row like the raster: cell (x, y) lies at
// y * 601 + x. Only the first W x H cells are in use for a raster of width W
// and height H.
#include <array>
#include <cstdint>
#include <cstring>
#include <memory>

namespace velisto {

constexpr int kPlaneSide = 601;

template <typename T>
class PlaneT {
public:
    PlaneT() : cells_(std::make_unique<T[]>(kPlaneSide * kPlaneSide)) {}
    PlaneT(const PlaneT &o) : PlaneT() { std::memcpy(cells_.get(), o.cells_.get(), bytes()); }
    PlaneT &operator=(const PlaneT &o)
    {
        if (this != &o)
            std::memcpy(cells_.get(), o.cells_.get(), bytes());
        return *this;
    }

    static constexpr bool inRange(int x, int y)
    {
        return x >= 0 && y >= 0 && x < kPlaneSide && y < kPlaneSide;
    }

    // Unchecked cell access; x and y must lie in 0..600.
    T &operator()(int x, int y) { return cells_[y * kPlaneSide + x]; }
    const T &operator()(int x, int y) const { return cells_[y * kPlaneSide + x]; }

    // Checked read: 0 outside the planes.
    T get(int x, int y) const { return inRange(x, y) ? (*this)(x, y) : T(0); }
    // Checked write: ignored outside the planes.
    void set(int x, int y, T v)
    {
        if (inRange(x, y))
            (*this)(x, y) = v;
    }

    // Row y as a contiguous array of 601 cells (columns 0..600).
    T *row(int y) { return cells_.get() + y * kPlaneSide; }
    const T *row(int y) const { return cells_.get() + y * kPlaneSide; }

    void fill(T v)
    {
        T *p = cells_.get();
        for (int i = 0; i < kPlaneSide * kPlaneSide; ++i)
            p[i] = v;
    }
    bool operator==(const PlaneT &o) const
    {
        return std::memcmp(cells_.get(), o.cells_.get(), bytes()) == 0;
    }

    T *data() { return cells_.get(); }
    const T *data() const { return cells_.get(); }

private:
    static constexpr std::size_t bytes() { return sizeof(T) * kPlaneSide * kPlaneSide; }
    std::unique_ptr<T[]> cells_;
};

using Plane = PlaneT<std::uint8_t>;
using LabelPlane = PlaneT<std::int32_t>;

} // namespace velisto
