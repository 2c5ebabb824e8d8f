#pragma once

#include "console_core/shared_control.h"

namespace compass::compass20 {

// Every control of the window that a table joins to something (its binding,
// its command, the code outside the window that reaches it: the soak, the
// tests, the fault driver), by a typed handle; each is carried by one row of
// the layout table, whose name is the control's object name. Those both
// windows have come first (SharedControl, the dial's Text1 on no row).
enum class Control {
    COMPASS_SHARED_CONTROLS,
    TiltPCaption,         // Label10
    Rate1,                // Command1
    Rate5,                // Command5
    ContinuousOutput,     // Command111
    NormalOutput,         // Command21
    RecordAxisLimits,     // Command10
    CalibrationStart,     // Command24
    CalibrationEnd,       // Command23
    StopRotation,         // Command14
    XAxisMax,             // Command6
    HeadingCaption,       // Label9
    TiltRCaption,         // Label11
    TemperatureCaption,   // Label12
    FieldXCaption,        // Label13
    FieldYCaption,        // Label14
    FieldZCaption,        // Label15
    BaudCaption,          // Label23
    PortCaption,          // Label21
    TiltP,                // Label2
    TiltR,                // Label3
    Rate2,                // Command2
    Rate3,                // Command3
    Rate4,                // Command4
    SetZeroHeading,       // Command18
    XAxisMin,             // Command7
    YAxisMax,             // Command8
    YAxisMin,             // Command9
    NorthCorrection,      // Command20
    ClearNorthCorrection, // Command19
    FieldXYMax,           // Command11
    FieldZMax,            // Command12
    FieldCompute,         // Command13
    AngleZero1,           // Command15
    AngleZero2,           // Command16
    RecordAngleZero,      // Command17
    Count
};
static_assert(beginsWithSharedControls<Control>());

} // namespace compass::compass20
