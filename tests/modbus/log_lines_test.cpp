/*
 * Checks how the log line of one exchange is composed from the WorkState it leaves. The line takes
 * a Standard, Recording or Debug form, and ComposeExchangeLine picks the form from the options.
 * The read value goes either to the value field or, during calibration, to the histogram. The
 * tests also check the two header lines and the per-tick line of a recording, and that a tick line
 * of one value equals the Recording form. A FakeHost records what ComposeExchangeLine hands the
 * window, and At builds the fixed time every expected line is written against.
 */
#include "modbus/log_lines.h"

#include <gtest/gtest.h>

#include "tests/modbus/fake_host.h"

namespace kvb {
namespace {

std::tm At(int hour, int minute, int second) {
    // tm_year counts from 1900 and tm_mon from zero, so tm_mon 2 must show as month 03 in
    // DateText.
    std::tm t{};
    t.tm_year = 2024 - 1900;
    t.tm_mon = 2;
    t.tm_mday = 5;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    return t;
}

TEST(LogFormatSettings, TwoDigitTimeAndIsoDate) {
    const LogFormatSettings format;
    // Each time field is padded to two digits, midnight included.
    EXPECT_EQ(format.TimeText(At(14, 5, 9)), u"14:05:09");
    EXPECT_EQ(format.TimeText(At(0, 0, 0)), u"00:00:00");
    EXPECT_EQ(format.TimeText(At(23, 59, 59)), u"23:59:59");
    EXPECT_EQ(format.DateText(At(0, 0, 0)), u"2024-03-05");
}

// The state after an exchange: register SIG read as 123, request and reply texts kept.
class LogLineTest : public testing::Test {
protected:
    // CurDesc points at the fixture's own desc, which is declared before state, so the pointer
    // stays valid for the whole test. Changing desc.Value changes what the next composed line
    // shows.
    LogLineTest() {
        desc.Name = u"SIG";
        desc.Value = u"123";
        state.CurDesc = &desc;
        state.Log.TxHex = u"$010300040001C5CB";
        state.Log.RxHex = u"$010302007BF867";
    }

    RegisterDescriptor desc;
    WorkState state;
};

struct FormCase {
    const char* label;
    LogLineForm form;
    const char16_t* separator;
    // Separator goes between the name and the tab, as ":" does for a write. Status is the
    // exchange's status text.
    const char16_t* status;
    const char16_t* line;
};

// Names the case in test listings.
void PrintTo(const FormCase& c, std::ostream* os) { *os << c.label; }

class LogLineForms : public LogLineTest, public testing::WithParamInterface<FormCase> {};

TEST_P(LogLineForms, ComposeTheLine) {
    const FormCase& c = GetParam();
    state.Log.Separator = c.separator;
    state.Log.StatusText = c.status;
    EXPECT_EQ(ComposeLogLine(c.form, state, At(14, 5, 9)), c.line);
    // Composing also stores the time text in state.Log.TimeStamp.
    EXPECT_EQ(state.Log.TimeStamp, u"14:05:09");
}

// The Standard form ignores StatusText, while Debug shows it in place of the value and appends the
// request and reply hex. Recording drops the name and puts the time first.
INSTANTIATE_TEST_SUITE_P(
    Forms, LogLineForms,
    testing::Values(FormCase{"standard_read", LogLineForm::Standard, u"", u"", u"SIG\t123"},
                    FormCase{"standard_write", LogLineForm::Standard, u":", u"", u"SIG:\t123"},
                    FormCase{"standard_crc_error", LogLineForm::Standard, u"", u"crc_error", u"SIG\t123"},
                    FormCase{"recording", LogLineForm::Recording, u"", u"", u"14:05:09\t123"},
                    FormCase{"debug", LogLineForm::Debug, u"", u"",
                             u"SIG\t123\t$010300040001C5CB\t$010302007BF867"},
                    FormCase{"debug_write", LogLineForm::Debug, u":", u"",
                             u"SIG:\t123\t$010300040001C5CB\t$010302007BF867"},
                    FormCase{"debug_crc_error", LogLineForm::Debug, u"", u"crc_error",
                             u"SIG\tcrc_error\t$010300040001C5CB\t$010302007BF867"}),
    [](const testing::TestParamInfo<FormCase>& info) { return std::string(info.param.label); });

TEST_F(LogLineTest, NoCurrentRegisterGivesEmptyNameAndValue) {
    // With no current register, the name and value are empty but every tab stays, so the other
    // fields keep their columns.
    state.CurDesc = nullptr;
    state.Log.Separator = u"";
    EXPECT_EQ(ComposeLogLine(LogLineForm::Standard, state, At(1, 2, 3)), u"\t");
    EXPECT_EQ(ComposeLogLine(LogLineForm::Recording, state, At(1, 2, 3)), u"01:02:03\t");
    EXPECT_EQ(ComposeLogLine(LogLineForm::Debug, state, At(1, 2, 3)), u"\t\t$010300040001C5CB\t$010302007BF867");
}

struct PrecedenceCase {
    bool debug;
    bool recordDown;
    const char16_t* line;
};

// Names the case in test listings.
void PrintTo(const PrecedenceCase& c, std::ostream* os) { *os << "debug " << c.debug << ", record " << c.recordDown; }

class ExchangeLineForm : public LogLineTest, public testing::WithParamInterface<PrecedenceCase> {};

TEST_P(ExchangeLineForm, DebugBeatsRecordingBeatsStandard) {
    test::FakeHost host;
    ExchangeOptions options;
    options.debug = GetParam().debug;
    options.recording = GetParam().recordDown;
    // Debug wins over recording, and recording over standard. With both set, the Debug form is
    // used.
    EXPECT_EQ(ComposeExchangeLine(state, host, options, At(14, 5, 9)), GetParam().line);
}

INSTANTIATE_TEST_SUITE_P(Precedence, ExchangeLineForm,
                         testing::Values(PrecedenceCase{false, false, u"SIG\t123"},
                                         PrecedenceCase{false, true, u"14:05:09\t123"},
                                         PrecedenceCase{true, false, u"SIG\t123\t$010300040001C5CB\t$010302007BF867"},
                                         PrecedenceCase{true, true, u"SIG\t123\t$010300040001C5CB\t$010302007BF867"}));

TEST_F(LogLineTest, OutsideCalibrationTheValueGoesToTheValueField) {
    test::FakeHost host;
    // Default options mean no calibration, so the value goes to SetValueText and nothing goes to
    // the histogram.
    ComposeExchangeLine(state, host, {}, At(0, 0, 0));
    EXPECT_EQ(host.valueTexts, std::vector<std::u16string>{u"123"});
    EXPECT_TRUE(host.calibrationValues.empty());
}

// Each reply reaches the histogram once: three replies of 123 are three values, not six.
TEST_F(LogLineTest, DuringCalibrationEachReplyGoesToTheHistogramOnce) {
    test::FakeHost host;
    ExchangeOptions options;
    options.calibration = true;
    // Three identical calls add three entries, so the histogram counts replies, not distinct
    // values, and nothing reaches the value field.
    for (int i = 0; i < 3; ++i) ComposeExchangeLine(state, host, options, At(0, 0, 0));
    desc.Value = u"124";
    ComposeExchangeLine(state, host, options, At(0, 0, 0));

    EXPECT_EQ(host.calibrationValues, (std::vector<std::u16string>{u"123", u"123", u"123", u"124"}));
    EXPECT_TRUE(host.valueTexts.empty());
}

TEST(RecordingHeaderLines, OneRegisterAsTheLogPaneHasAlwaysShownIt) {
    RegisterDescriptor sig;
    sig.Name = u"SIG";
    sig.Address = u"4";
    const std::array<std::u16string, 2> expected{u"2024-03-05\tabc.dat\tSLV1", u"Czas\tSIG(4)"};
    // The first line is the date, the file name and "SLV" joined to the slave text. The second is
    // "Czas" followed by Name(Address). The single-descriptor call and a one-element array must
    // give the same lines.
    EXPECT_EQ(RecordingHeaderLines(At(14, 5, 9), u"abc.dat", u"1", sig), expected);
    const RegisterDescriptor* const one[] = {&sig};
    EXPECT_EQ(RecordingHeaderLines(At(14, 5, 9), u"abc.dat", u"1", one), expected);
}

TEST(RecordingHeaderLines, SeveralRegistersNameEachColumn) {
    RegisterDescriptor sig, temp, name;
    sig.Name = u"SIG";
    sig.Address = u"4";
    temp.Name = u"Temperatura";
    temp.Address = u"$10";
    name.Name = u"NAZWA";
    name.Address = u"20";
    const RegisterDescriptor* const group[] = {&sig, &temp, &name};
    const std::array<std::u16string, 2> expected{u"2024-03-05\tabc.dat\tSLV7",
                                                 u"Czas\tSIG(4)\tTemperatura($10)\tNAZWA(20)"};
    // Each register adds one tab-separated Name(Address) column, in array order, with the address
    // text kept as given.
    EXPECT_EQ(RecordingHeaderLines(At(0, 0, 0), u"abc.dat", u"7", group), expected);
}

TEST_F(LogLineTest, RecordingTickLineOfOneValueIsTheRecordingForm) {
    for (const char16_t* value : {u"123", u"", u"12,5", u"$00FF"}) {
        desc.Value = value;
        const std::u16string values[] = {value};
        // For each value, the empty one included, a one-value tick line at the same time text
        // equals the Recording form.
        EXPECT_EQ(RecordingTickLine(u"14:05:09", values), ComposeLogLine(LogLineForm::Recording, state, At(14, 5, 9)));
    }
}

TEST(RecordingTickLine, ValuesTabSeparatedAFailedOneEmpty) {
    struct Case {
        std::vector<std::u16string> values;
        std::u16string line;
    };
    // Values follow the time, each after a tab. A failed, empty value keeps its column, and an
    // empty list leaves only the time.
    const Case cases[] = {
        {{u"123", u"12,50", u"KV10"}, u"14:05:09\t123\t12,50\tKV10"},
        {{u"123", u"", u"KV10"}, u"14:05:09\t123\t\tKV10"},
        {{u"", u""}, u"14:05:09\t\t"},
        {{}, u"14:05:09"},
    };
    for (const Case& c : cases) EXPECT_EQ(RecordingTickLine(u"14:05:09", c.values), c.line);
}

}  // namespace
}  // namespace kvb
