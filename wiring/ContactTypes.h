#pragma once
// Contact-type codes: 0..35 index one fixed table of names; 36 stands for no known type.
#include <string>

constexpr int kContactTypeCount = 36;
constexpr int kUnknownContactType = 36;
constexpr int INPUT_CONTACT_TYPE = 0;
constexpr int COMP1_INPUT_CONTACT_TYPE = 1;
constexpr int OUTPUT_IOCELL_INCHIP_INPUT_CONTACT = 2;
constexpr int INPUT_IOCELL_INCHIP_INPUT_CONTACT = 3;
constexpr int OUTPUT_CONTACT_TYPE = 8;
constexpr int INPUT_IOCELL_INCHIP_OUTPUT_CONTACT = 9;
constexpr int VDC_OUTPUT_CONTACT_TYPE = 10;
constexpr int SAR_OUTPUT_CONTACT_TYPE = 11;
constexpr int INPUT_IOCELL_OUTSIDECHIP_CONTACT = 17;
constexpr int NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT = 18;
constexpr int OUTPUT_IOCELL_OUTSIDECHIP_CONTACT = 24;
constexpr int INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT = 25;
constexpr int NODE_CONTACT_TYPE = 30;

// The name of a code 0..35; any other code gives an empty text.
std::string GetContactTypeName(int code);
// The first code whose name equals the text exactly; 36 when none does.
int GetContactTypeFromName(const std::string& name);
// 8..16 and 24..29.
bool IsOutputContactType(unsigned code);
// 17..29.
bool IsOutsideChipContactType(unsigned code);
// The types whose values a simulation step carries in a clocked set: the outputs 8..11, 24 and 25 (the
// contact's own set) and the inputs 0..3, 17 and 18 (the set of the source).
constexpr bool HasClockedOutputSet(int code)
{
    return (code >= OUTPUT_CONTACT_TYPE && code <= SAR_OUTPUT_CONTACT_TYPE) ||
           code == OUTPUT_IOCELL_OUTSIDECHIP_CONTACT || code == INPUT_IOCELL_OUTSIDECHIP_OUTPUT_CONTACT;
}
constexpr bool HasClockedInputSet(int code)
{
    return (code >= INPUT_CONTACT_TYPE && code <= INPUT_IOCELL_INCHIP_INPUT_CONTACT) ||
           code == INPUT_IOCELL_OUTSIDECHIP_CONTACT || code == NULL_INPUT_IOCELL_OUTSIDECHIP_CONTACT;
}
// The chip's outputs 8..11: an input they drive reads their kept value.
constexpr bool IsInChipOutputContactType(int code)
{
    return code >= OUTPUT_CONTACT_TYPE && code <= SAR_OUTPUT_CONTACT_TYPE;
}
