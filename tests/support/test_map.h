#pragma once
// Register maps built in code for tests, nodes flagged as a loaded map flags them: groups,
// registers and the options of a register or of a byte-option group.
#include <cstdint>
#include <string>

#include "regmap/register_model.h"

namespace kvb::test {

struct RegisterFields {
    std::u16string name;
    std::u16string address;
    std::u16string dataType = u"WORD";
    std::u16string count = u"1";
    std::u16string access = u"RO";
    std::u16string value = u"";
    std::u16string tag = u"";
};

// An option: `value` is its bit number (BIT) or the byte it stands for (no type).
struct OptionFields {
    std::u16string name;
    std::u16string value;
    std::u16string dataType = u"";
    std::uint8_t checkType = kCheckRadio;
};

// A visible node, top-level or a child of `parent` (which then has children).
inline RegisterNode& AppendNode(RegisterMap& map, RegisterNode* parent, const RegisterDescriptor& descriptor) {
    RegisterNode& node = parent == nullptr ? map.AppendTopLevel() : RegisterMap::AppendChild(*parent);
    if (parent != nullptr) parent->states |= kStateHasChildren;
    node.states |= kStateInitialized | kStateVisible;
    node.descriptor = descriptor;
    return node;
}

inline RegisterNode& Add(RegisterMap& map, RegisterNode* parent, const RegisterFields& f) {
    return AppendNode(map, parent, {f.name, u"", f.address, f.dataType, f.count, f.access, f.value, f.tag});
}

inline RegisterNode& AddGroup(RegisterMap& map, const std::u16string& name, RegisterNode* parent = nullptr) {
    RegisterDescriptor group;
    group.Name = name;
    return AppendNode(map, parent, group);
}

inline RegisterNode& AddOption(RegisterMap& map, RegisterNode& owner, const OptionFields& f) {
    RegisterDescriptor d;
    d.Name = f.name;
    d.DataType = f.dataType;
    d.Value = f.value;
    RegisterNode& option = AppendNode(map, &owner, d);
    option.checkType = f.checkType;
    return option;
}

}  // namespace kvb::test
