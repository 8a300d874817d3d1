#pragma once
// What a register read in a tick leaves for the recording: its value text as a number where its
// type is a number, as a text otherwise, and nothing when the read failed (the text is empty).
#include "record/reading.h"
#include "record/trend_store.h"
#include "regmap/register_model.h"

namespace kvb {

// WORD, INT, REAL and PREC as decimal numbers (with ','), HEX as "$" and hexadecimal digits; a
// number text that does not convert, and every other type, as its text.
Reading ReadingOfRegister(const RegisterDescriptor& desc);
// The same for `value`, a value text read for `desc`.
Reading ReadingOfValue(const RegisterDescriptor& desc, const std::u16string& value);

// The column a register heads: its name and address.
RecordedRegister RecordedRegisterOf(const RegisterDescriptor& desc);

}  // namespace kvb
