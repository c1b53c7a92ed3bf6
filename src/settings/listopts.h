#pragma once

#include "companion/boolopts.h"

namespace korv {

// "ListOpts": the List command's record. Its flag word holds multi-bit fields (written with SetBits).
class ListOpts : public BoolOpts
{
public:
    enum Value : int { ListSavePath, ListColumns };
    static constexpr quint32 kFieldLow8 = 0x000000FFu;    // bits 0-7, default 20
    static constexpr quint32 kFieldMid4 = 0x00000F00u;    // bits 8-11
    static constexpr quint32 kFieldHigh4 = 0x0000F000u;   // bits 12-15
    static constexpr int kBit17 = 17;
    static constexpr quint32 kDefaultFlags = (1u << kBit17) | 20u;

    ListOpts();
};

} // namespace korv
