#pragma once

#include "console_core/shared_control.h"

namespace compass::compass25 {

// Every control of the window that a table joins to something (its binding,
// its command, the code outside the window that reaches it: the soak, the
// tests, the fault driver), by a typed handle; each is carried by one row of
// the layout table, whose name is the control's object name. Those both
// windows have come first (SharedControl, the dial's Text1 on no row).
enum class Control {
    COMPASS_SHARED_CONTROLS,
    StartRecording,          // JL_SJ
    AddressLine,             // Label25, which also tells of bad reads
    CalibrationLine,         // Label21, which also tells of a failed record write
    AddressBox,              // Text3
    HeadingCaption,          // Label9
    TiltX,                   // Label3
    PortLamp,                // Shape3
    DisableFactoryCal,       // Command9
    SoftIronStart,           // KSZD
    SoftIronFigures,         // Label24
    UploadCompensation,      // Command8
    TiltY,                   // Label2
    CreateCaptureFile,       // Command6
    RecordCapture,           // Command7
    RangeStartCaption,       // Label26(0)
    RangeEndCaption,         // Label26(1)
    RangeStepCaption,        // Label26(2)
    RangeStart,              // Text6
    RangeEnd,                // Text4
    RangeStep,               // Text5
    CaptureProgress,         // factory mode's progress line: on no row of the layout table
    WriteAddress,            // Command21
    AllowFactoryCal,         // Command10
    Rate1,                   // Command1
    Rate2,                   // Command2
    Rate3,                   // Command3
    Rate4,                   // Command4
    Rate5,                   // Command5
    ContinuousOutput,        // Command111
    AngleZero1,              // Command15
    AngleZero2,              // Command16
    RecordAngleZero,         // Command17
    SetZeroHeading,          // Command18
    ClearNorthCorrection,    // Command19
    NorthCorrection,         // Command20
    HardIronStart,           // Command24
    HardIronEnd,             // Command23
    SoftIronEnd,             // JSRC
    FieldXYMax,              // Command11
    FieldZMax,               // Command12
    FieldCompute,            // Command13
    StopRotation,            // Command14
    FactoryFieldCalStart,    // GCZC
    FactoryFieldCalEnd,      // JSGC
    ManualSoftIronCalStart,  // KSSD
    ClearUserCalFlag,        // Command27
    RestoreUserCalFlag,      // Command28
    ClearSoftIronProjection, // Command29
    ClearTriaxialSoftIron,   // Command30
    ClearFactorySoftIronCal, // Command31
    Count
};
static_assert(beginsWithSharedControls<Control>());

} // namespace compass::compass25
