#pragma once

#include <QWidget>
#include <array>
#include <cstddef>
#include <optional>

namespace compass {

// A window's controls that other code reaches (the soak, the tests), by a
// typed handle instead of a name: `Handle` is an enum ending in `Count`,
// and a row of the window's layout table carries each handle, so a wrong
// handle does not compile. The widgets are joined to their handles once,
// while the window is built.
template <typename Handle> class ControlHandles {
public:
    void add(std::optional<Handle> handle, QWidget* widget) {
        if (handle) {
            widgets_[index(*handle)] = widget;
        }
    }
    template <typename Widget = QWidget> Widget* get(Handle handle) const {
        return static_cast<Widget*>(widgets_[index(handle)]);
    }

private:
    static constexpr std::size_t index(Handle handle) { return static_cast<std::size_t>(handle); }
    std::array<QWidget*, index(Handle::Count)> widgets_{};
};

// Whether every handle stands on exactly one row of a layout table.
template <typename Handle, typename Row, std::size_t N>
constexpr bool everyHandleOnce(const std::array<Row, N>& rows) {
    for (std::size_t h = 0; h < static_cast<std::size_t>(Handle::Count); ++h) {
        int carried = 0;
        for (const Row& row : rows) {
            carried += row.handle && static_cast<std::size_t>(*row.handle) == h ? 1 : 0;
        }
        if (carried != 1) {
            return false;
        }
    }
    return true;
}

} // namespace compass
