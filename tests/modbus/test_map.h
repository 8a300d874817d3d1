#pragma once
// Register maps built in code for exchange tests.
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
};

inline RegisterNode& Fill(RegisterNode& node, const RegisterFields& fields) {
    RegisterDescriptor& d = node.descriptor;
    d.Name = fields.name;
    d.Address = fields.address;
    d.DataType = fields.dataType;
    d.Count = fields.count;
    d.Access = fields.access;
    d.Value = fields.value;
    return node;
}

// A top-level node, or a child of `parent` (which then has children, as a loaded map says).
inline RegisterNode& Add(RegisterMap& map, RegisterNode* parent, const RegisterFields& fields) {
    if (parent == nullptr) return Fill(map.AppendTopLevel(), fields);
    parent->states |= kStateHasChildren;
    return Fill(RegisterMap::AppendChild(*parent), fields);
}

inline RegisterNode& AddGroup(RegisterMap& map, const std::u16string& name) {
    RegisterNode& group = map.AppendTopLevel();
    group.descriptor.Name = name;
    return group;
}

}  // namespace kvb::test
