/*
 * Turns command bytes into text for the simulator's log lines. One function maps a code to the
 * spelling of its enumerator, the other writes raw bytes as hex. The modules use the first both
 * for wording their answers and, through its empty result, for telling a code that has no name.
 */
#include "sim/command_names.h"

#include "protocol/command_code.h"

namespace compass::sim {

// The views point at string literals, so they stay valid after the call and callers need no copy
// to keep one.
std::string_view commandName(std::uint8_t code) {
    switch (static_cast<CommandCode>(code)) {
    case CommandCode::Rate1:
        return "Rate1";
    case CommandCode::Rate2:
        return "Rate2";
    case CommandCode::Rate3:
        return "Rate3";
    case CommandCode::Rate4:
        return "Rate4";
    case CommandCode::Rate5:
        return "Rate5";
    case CommandCode::FactoryFieldCalStart:
        return "FactoryFieldCalStart";
    case CommandCode::FactoryFieldCalEnd:
        return "FactoryFieldCalEnd";
    case CommandCode::SoftIronCalStart:
        return "SoftIronCalStart";
    case CommandCode::ManualSoftIronCalStart:
        return "ManualSoftIronCalStart";
    case CommandCode::SoftIronCalEnd:
        return "SoftIronCalEnd";
    case CommandCode::ClearUserCalFlag:
        return "ClearUserCalFlag";
    case CommandCode::RestoreUserCalFlag:
        return "RestoreUserCalFlag";
    case CommandCode::ClearSoftIronProjection:
        return "ClearSoftIronProjection";
    case CommandCode::ClearTriaxialSoftIron:
        return "ClearTriaxialSoftIron";
    case CommandCode::ClearFactorySoftIronCal:
        return "ClearFactorySoftIronCal";
    case CommandCode::SingleOutput:
        return "SingleOutput";
    case CommandCode::ContinuousOutput:
        return "ContinuousOutput";
    case CommandCode::SetZeroHeading:
        return "SetZeroHeading";
    case CommandCode::HardIronCalStart:
        return "HardIronCalStart";
    case CommandCode::HardIronCalEnd:
        return "HardIronCalEnd";
    case CommandCode::AngleCompStart:
        return "AngleCompStart";
    case CommandCode::AngleCompWrite:
        return "AngleCompWrite";
    case CommandCode::XAxisMax:
        return "XAxisMax";
    case CommandCode::XAxisMin:
        return "XAxisMin";
    case CommandCode::YAxisMax:
        return "YAxisMax";
    case CommandCode::YAxisMin:
        return "YAxisMin";
    case CommandCode::RecordAxisLimits:
        return "RecordAxisLimits";
    case CommandCode::NorthCorrection:
        return "NorthCorrection";
    case CommandCode::ClearNorthCorrection:
        return "ClearNorthCorrection";
    case CommandCode::DisableFactoryCal:
        return "DisableFactoryCal";
    case CommandCode::FieldXYMax:
        return "FieldXYMax";
    case CommandCode::FieldZMax:
        return "FieldZMax";
    case CommandCode::FieldCompute:
        return "FieldCompute";
    case CommandCode::StopRotation:
        return "StopRotation";
    case CommandCode::AngleZero1:
        return "AngleZero1";
    case CommandCode::AngleZero2:
        return "AngleZero2";
    case CommandCode::RecordAngleZero:
        return "RecordAngleZero";
    }
    // There is no default case, so a byte that matches no listed enumerator ends up here.
    // Module25::command takes the empty view as an unknown code and rejects it, so a code left out
    // of the switch is refused there.
    return {};
}

// Upper-case pairs with single spaces between them and none at the ends: the bytes AA and 04 give
// "AA 04". With a count of zero the pointer is not read and the text is empty.
std::string hexBytes(const std::uint8_t* bytes, std::size_t count) {
    static constexpr char kDigits[] = "0123456789ABCDEF";
    std::string text;
    for (std::size_t i = 0; i < count; ++i) {
        if (i > 0) {
            text += ' ';
        }
        // The high four bits come first, then the low four: for 5C the indexes are 5 and 12, which
        // pick '5' and 'C'. Both stay within 0 to 15, so the lookup can't leave the table.
        text += kDigits[bytes[i] >> 4];
        text += kDigits[bytes[i] & 0x0F];
    }
    return text;
}

} // namespace compass::sim
