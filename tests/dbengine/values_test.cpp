// Conversions of field values as the callers read them.

#include <gtest/gtest.h>

#include "db_test_util.h"
#include "dbengine/dbengine.h"

namespace {

using dbengine::Value;
using dbtest::raisedBy;

// One value with its expected outcome for both conversions. Where an error number is not 0, the
// result beside it is a filler and is not compared.
struct ConversionCase {
    const char* label;
    Value value;
    std::int32_t int16Error;  // 0 = converts
    std::int16_t int16;
    std::int32_t singleError;
    float single;
};

TEST(ValueConversion, Int16AndSingleFollowTheRuntimeRules) {
    // 40000 and -32769 overflow 16 bits but convert to a single, whereas 1e40 is beyond both,
    // since a single ends near 3.4e38. A tie goes to the even neighbour, 2.5 to 2, and 27.95
    // rounds to 28.
    const ConversionCase cases[] = {
        {"integer", Value{std::int64_t{86}}, 0, 86, 0, 86.0f},
        {"negative flag", Value{std::int64_t{-1}}, 0, -1, 0, -1.0f},
        {"16-bit max", Value{std::int64_t{32767}}, 0, 32767, 0, 32767.0f},
        {"beyond 16 bits", Value{std::int64_t{40000}}, 6, 0, 0, 40000.0f},
        {"below 16 bits", Value{std::int64_t{-32769}}, 6, 0, 0, -32769.0f},
        {"half rounds to even", Value{2.5}, 0, 2, 0, 2.5f},
        {"single as stored", Value{static_cast<double>(27.95f)}, 0, 28, 0, 27.95f},
        {"huge double", Value{1e40}, 6, 0, 6, 0.0f},
        {"numeric text", Value{std::string(" 15 ")}, 0, 15, 0, 15.0f},
        {"text that is no number", Value{std::string("abc")}, 13, 0, 13, 0.0f},
        {"empty text", Value{std::string()}, 13, 0, 13, 0.0f},
        {"Null", Value{}, 94, 0, 94, 0.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::int16_t i = 0;
        EXPECT_EQ(raisedBy([&] { i = dbengine::toInt16(c.value); }).number, c.int16Error);
        if (c.int16Error == 0) {
            EXPECT_EQ(i, c.int16);
        }
        float f = 0;
        EXPECT_EQ(raisedBy([&] { f = dbengine::toSingle(c.value); }).number, c.singleError);
        if (c.singleError == 0) {
            EXPECT_EQ(f, c.single);
        }
    }
}

TEST(ValueConversion, TextOfEachKind) {
    EXPECT_EQ(dbengine::toText(Value{std::string("Tampa")}), "Tampa");
    EXPECT_EQ(dbengine::toText(Value{std::string()}), "");
    EXPECT_EQ(dbengine::toText(Value{std::int64_t{8080}}), "8080");
    // Widened to a double, 27.95f is about 27.95000076; the text must be the short form of the
    // single, without those extra digits. The next line has a double that is no exact single and
    // must also come out short.
    EXPECT_EQ(dbengine::toText(Value{static_cast<double>(27.95f)}), "27.95");
    EXPECT_EQ(dbengine::toText(Value{0.1}), "0.1");
    EXPECT_EQ(raisedBy([] { dbengine::toText(Value{}); }).number, 94);
}

}  // namespace
