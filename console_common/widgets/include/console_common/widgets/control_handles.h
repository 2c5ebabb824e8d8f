#pragma once

#include <QWidget>
#include <array>
#include <cstddef>
#include <functional>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace compass {

// A window's controls that other code reaches (the soak, the tests), by a
// typed handle instead of a name: `Handle` is an enum ending in `Count`,
// and a row of the window's layout table carries each handle, so a wrong
// handle does not compile. The widgets are joined to their handles once,
// while the window is built; each row's widget is kept as well, for code
// that walks the whole table.
template <typename Handle> class ControlHandles {
public:
    // The widget of the next row of the table.
    void add(std::optional<Handle> handle, QWidget* widget) {
        if (handle) {
            widgets_[index(*handle)] = widget;
        }
        rows_.push_back(widget);
    }
    // The widget of a handle that stands on no row (one the window makes
    // beside the table).
    void addBeside(Handle handle, QWidget* widget) { widgets_[index(handle)] = widget; }
    template <typename Widget = QWidget> Widget* get(Handle handle) const {
        return static_cast<Widget*>(widgets_[index(handle)]);
    }
    // The widget of `row`, a row of `rows`, the table the window was built
    // from; null for a row of no table.
    template <typename Row> QWidget* row(std::span<const Row> rows, const Row& row) const {
        const std::less<const Row*> before;
        if (before(&row, rows.data()) || !before(&row, rows.data() + rows.size())) {
            return nullptr;
        }
        const auto i = static_cast<std::size_t>(&row - rows.data());
        return i < rows_.size() ? rows_[i] : nullptr;
    }

private:
    static constexpr std::size_t index(Handle handle) { return static_cast<std::size_t>(handle); }
    std::array<QWidget*, index(Handle::Count)> widgets_{};
    std::vector<QWidget*> rows_;
};

// The name of the row of a layout table that carries `handle`; empty when
// none does.
template <typename Handle, typename Row>
std::string_view rowName(std::span<const Row> rows, Handle handle) {
    for (const Row& row : rows) {
        if (row.handle == handle) {
            return row.name;
        }
    }
    return {};
}

// Whether every handle stands on exactly one row of a layout table, but
// those `beside` it, which stand on none.
template <typename Handle, typename Row, std::size_t N>
constexpr bool everyHandleOnce(const std::array<Row, N>& rows,
                               std::initializer_list<Handle> beside = {}) {
    for (std::size_t h = 0; h < static_cast<std::size_t>(Handle::Count); ++h) {
        int carried = 0;
        for (const Row& row : rows) {
            carried += row.handle && static_cast<std::size_t>(*row.handle) == h ? 1 : 0;
        }
        bool off = false;
        for (const Handle b : beside) {
            off = off || static_cast<std::size_t>(b) == h;
        }
        if (carried != (off ? 0 : 1)) {
            return false;
        }
    }
    return true;
}

} // namespace compass
