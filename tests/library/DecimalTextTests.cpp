// The one reader of decimal texts (the handset's counts, sizes, bookmark numbers and folders, the
// driver's version parts): atoi's reading, kept within the given text and the 32-bit range.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "DecimalText.h"

using namespace airh;

namespace {

TEST(LeadingDecimal, ReadsLikeAtoiWithinTheText) {
    struct Case {
        std::string text;
        std::int32_t value;
    } cases[] = {
        {"", 0},
        {"05", 5},
        {"  42", 42},
        {"\t\n\v\f\r9", 9},
        {"+7", 7},
        {"-15", -15},
        {"12abc", 12},
        {"1.2", 1},
        {"abc", 0},
        {"- 3", 0},
        {"+", 0},
        {std::string("4\0" "2", 3), 4},
        {"2147483647", INT_MAX},
        {"-2147483648", INT_MIN},
        {"2147483648", INT_MAX},
        {"-2147483649", INT_MIN},
        {"99999999999999999999999", INT_MAX},
        {"-99999999999999999999999", INT_MIN},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(leadingDecimal(c.text), c.value);
    }
    // Digits beyond the given bytes do not belong to the number.
    const std::vector<std::uint8_t> buffer{'1', '2', '3', '4'};
    EXPECT_EQ(leadingDecimal(std::span<const std::uint8_t>(buffer.data(), 2)), 12);
    EXPECT_EQ(leadingDecimal(std::string_view("5678", 3)), 567);
}

}  // namespace
