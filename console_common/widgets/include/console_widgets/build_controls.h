#pragma once

#include "console_widgets/bound_controls.h"
#include "console_widgets/control_handles.h"
#include "console_widgets/controls.h"
#include "console_widgets/dial_widget.h"

#include <QLineEdit>
#include <QRect>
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
void buildControls(std::span<const Row> rows, const DialWidget& dial, BoundControls<Console>& bound,
                   ControlHandles<Handle>& handles, Make make, Place place) {
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const Row& row = rows[i];
        QWidget* widget = make(row);
        widget->setObjectName(toQString(row.name));
        widget->setGeometry(place(i, row));
        bound.add(row.name, widget);
        handles.add(row.handle, widget);
    }
    // The dial draws the heading box itself; its binding still names it.
    QLineEdit* headingBox = dial.headingBox();
    bound.add(headingBox->objectName().toStdString(), headingBox);
    bound.checkEveryBindingPlaced();
    bound.drawTooltips();
}

} // namespace compass
