#pragma once

#include "console_common/widgets/bound_controls.h"
#include "console_common/widgets/control_handles.h"
#include "console_common/widgets/controls.h"
#include "console_common/widgets/dial_widget.h"

#include <QLineEdit>
#include <QRect>
#include <QtGlobal>
#include <algorithm>
#include <cstddef>
#include <span>
#include <string>

namespace compass {

// Every row of a window's layout table as its widget, in table order: `make`
// makes the widget of a row (the windows' kinds of control differ), `place`
// gives the rectangle of row i. Each widget is named for its row and joined
// to its binding and its handle; then every binding must have found its
// control, or the start stops with the name.
template <typename Row, typename Console, typename Handle, typename Make, typename Place>
void buildControls(std::span<const Row> rows, const DialWidget& dial,
                   BoundControls<Console, Handle>& bound, ControlHandles<Handle>& handles,
                   Make make, Place place) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        QWidget* widget = make(row);
        widget->setObjectName(toQString(row.name));
        widget->setGeometry(place(i, row));
        bound.add(row.handle, widget);
        handles.add(row.handle, widget);
    }
    // The dial draws the heading box itself; its binding still has it.
    QLineEdit* headingBox = dial.headingBox();
    bound.add(Handle::HeadingText, headingBox);
    handles.addBeside(Handle::HeadingText, headingBox);
    bound.checkEveryBindingPlaced();
    bound.drawTooltips();
}

// The command table and the layout table meet by the control's handle: a
// command row of the layout table without its command, or a command whose
// handle is on no command row, stops the start, naming the row or the handle.
template <typename Command, typename Row, typename Kind>
void checkCommandsPlaced(std::span<const Command> commands, std::span<const Row> rows,
                         Kind commandKind) {
    for (const Row& row : rows) {
        const bool found = std::any_of(commands.begin(), commands.end(), [&](const Command& c) {
            return row.handle && c.control == *row.handle;
        });
        if (row.kind == commandKind && !found) {
            qFatal("the command table has no command for %s", std::string(row.name).c_str());
        }
    }
    for (const Command& command : commands) {
        const bool placed = std::any_of(rows.begin(), rows.end(), [&](const Row& row) {
            return row.kind == commandKind && row.handle && *row.handle == command.control;
        });
        if (!placed) {
            qFatal("the command table's command of handle %d is on no command button",
                   static_cast<int>(command.control));
        }
    }
}

} // namespace compass
