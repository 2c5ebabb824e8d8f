#pragma once

#include "console_core/shared_control.h"

namespace compass::compass20 {

// Every control of the window that a table joins to something (its binding,
// its command, the code outside the window that reaches it: the soak, the
// tests, the fault driver), by a typed handle; each is carried by one row of
// the layout table, whose name is the control's object name. Those both
// windows have come first, as SharedControl has them.
enum class Control {
    HeadingLine,          // Label1
    HeadingText,          // the dial's Text1
    Temperature,          // Label4
    FieldX,               // Label5
    FieldY,               // Label6
    FieldZ,               // Label7
    EchoLine,             // Label8
    PortLine,             // Label22, the one status line, which also tells of a failed record write
    PortButton,           // Command25
    PortNumber,           // Text2
    BaudList,             // Combo1
    SingleOutput,         // Command110
    KeepRecord,           // Command26
    ExitButton,           // Command22
    ActivityLamp,         // Label16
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
