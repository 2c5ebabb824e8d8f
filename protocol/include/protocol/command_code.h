/*
 * Names the one-byte codes a module takes as commands. The numbers are the wire values themselves:
 * the legacy protocol sends a code unchanged as its whole command, and isLegacyCommand compares
 * raw bytes with them, so renumbering an entry changes the byte sent.
 */
#pragma once

#include <cstdint>

namespace compass {

// Every command code either console sends. compass20 adds the five axis-limit
// codes 224 to 228 of its own.
enum class CommandCode : std::uint8_t {
    Rate1 = 1,
    Rate2 = 2,
    Rate3 = 3,
    Rate4 = 4,
    Rate5 = 5,
    // Codes 17 to 26 are not in the legacy protocol's table, so isLegacyCommand returns false for
    // them.
    FactoryFieldCalStart = 17,
    FactoryFieldCalEnd = 18,
    SoftIronCalStart = 19,
    ManualSoftIronCalStart = 20,
    SoftIronCalEnd = 21,
    ClearUserCalFlag = 22,
    RestoreUserCalFlag = 23,
    ClearSoftIronProjection = 24,
    ClearTriaxialSoftIron = 25,
    ClearFactorySoftIronCal = 26,
    SingleOutput = 162,
    ContinuousOutput = 164,
    SetZeroHeading = 165,
    HardIronCalStart = 208,
    HardIronCalEnd = 209,
    AngleCompStart = 211,
    AngleCompWrite = 214,
    XAxisMax = 224,
    XAxisMin = 225,
    YAxisMax = 226,
    YAxisMin = 227,
    RecordAxisLimits = 228,
    NorthCorrection = 229,
    ClearNorthCorrection = 232,
    DisableFactoryCal = 236,
    FieldXYMax = 245,
    FieldZMax = 246,
    FieldCompute = 247,
    StopRotation = 248,
    AngleZero1 = 250,
    AngleZero2 = 251,
    RecordAngleZero = 252,
};

} // namespace compass
