// Custom values come with the detection data, and the member's values put in
// their place may hold expressions again, their own included. Any text is
// evaluated in bounded time, the same way twice within one second, and comes
// back as it is when it holds no expression; the result grows by no more
// than the evaluator's limits allow: 1,000 replacements, or one replacement
// past 64 KiB of growth. A random number lies between its bounds, whatever
// they are.
#include "FuzzSupport.h"

#include "Clock.h"
#include "Evaluator.h"
#include "FieldPurpose.h"
#include "PurposeReplacements.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <iterator>
#include <string>

namespace {

constexpr std::string::size_type MaximumReplacements = 1000;
constexpr std::string::size_type MaximumGrowth = 64 * 1024;
// What a call can add to the text of its expression: an error text of 22
// characters where a call of two was, and one "ERROR" not yet taken in.
constexpr std::string::size_type CallGrowth = 22 + 5;
constexpr std::string::size_type LongestMemberValue = 64;

const std::int64_t ExtremeBounds[] = {INT_MIN, INT_MIN + 1LL, -1, 0, 1, INT_MAX - 1LL, INT_MAX,
                                      INT64_MIN, INT64_MAX, 4294967296LL};

QString shown(const std::string &text)
{
    return QString::fromUtf8(text.data(), int(text.size()));
}

// Values that put their own expression back ("{City}"), double at each turn
// ("{Answer}{Answer}") or, when asked, grow by 2,000 bytes at each turn; two
// more come from the input and may name any of them. Returns the longest.
std::string::size_type storeValues(bool growing, const std::string &email, const std::string &phone)
{
    const std::string region = growing ? "{Region}" + std::string(2000, 'r') : "Provence";
    PurposeReplacements::setValue(FieldPurpose::FirstName, "Marie");
    PurposeReplacements::setValue(FieldPurpose::LastName, "Dupont");
    PurposeReplacements::setValue(FieldPurpose::Sexe, "0");
    PurposeReplacements::setValue(FieldPurpose::PostalCode, "(1000)");
    PurposeReplacements::setValue(FieldPurpose::City, "{City}");
    PurposeReplacements::setValue(FieldPurpose::Answer, "{Answer}{Answer}");
    PurposeReplacements::setValue(FieldPurpose::Region, region);
    PurposeReplacements::setValue(FieldPurpose::Email, email);
    PurposeReplacements::setValue(FieldPurpose::Phone, phone);
    return std::max({region.size(), email.size(), phone.size()});
}

std::int64_t bound(FuzzedDataProvider &input, std::int64_t any)
{
    const auto pick = input.ConsumeIntegral<std::uint8_t>();
    return pick < std::size(ExtremeBounds) ? ExtremeBounds[pick] : any;
}

int heldToInt(std::int64_t value)
{
    return int(std::clamp<std::int64_t>(value, INT_MIN, INT_MAX));
}

void checkRandom(std::int64_t first, std::int64_t second)
{
    const std::string call = "{random(" + std::to_string(first) + ", " + std::to_string(second) + ")}";
    const std::string result = Evaluator::eval(call);
    const int low = std::min(heldToInt(first), heldToInt(second));
    const int high = std::max(heldToInt(first), heldToInt(second));
    if (low == high) {
        FUZZ_CHECK(result == "RANDOM_FUNC_BAD_PARAMS", shown(call + " = " + result));
        return;
    }
    errno = 0;
    char *end = nullptr;
    const long long number = std::strtoll(result.c_str(), &end, 10);
    FUZZ_CHECK(!result.empty() && errno == 0 && *end == '\0' && number >= low && number <= high,
               shown(call + " = " + result));
}

bool hasExpression(const std::string &text)
{
    return text.find('{') != std::string::npos && text.find('}') != std::string::npos;
}

void checkEvaluation(const std::string &text, std::string::size_type longestValue)
{
    const std::string result = Evaluator::eval(text);
    if (!hasExpression(text))
        FUZZ_CHECK(result == text, shown(text));
    // A replacement takes at least "{}" away.
    const std::string::size_type growthPerReplacement = std::max(longestValue, CallGrowth + 2) - 2;
    const std::string::size_type allowed
        = std::min(MaximumGrowth + growthPerReplacement, MaximumReplacements * growthPerReplacement);
    FUZZ_CHECK(result.size() <= text.size() + allowed,
               QStringLiteral("%1 bytes from \"%2\"").arg(result.size()).arg(shown(text)));
    FUZZ_CHECK(Evaluator::eval(text) == result, shown(text));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const qint64 second = 1700000000 + input.ConsumeIntegral<std::uint16_t>();
    Clock::setNowProvider([second] { return QDateTime::fromSecsSinceEpoch(second); });
    const auto anyFirst = input.ConsumeIntegral<std::int64_t>();
    const auto anySecond = input.ConsumeIntegral<std::int64_t>();
    const std::int64_t first = bound(input, anyFirst);
    const std::int64_t last = bound(input, anySecond);
    const bool growing = input.ConsumeBool();
    const std::string email = input.ConsumeRandomLengthString(LongestMemberValue);
    const std::string phone = input.ConsumeRandomLengthString(LongestMemberValue);
    const std::string text = input.ConsumeRemainingBytesAsString();

    const std::string::size_type longestValue = storeValues(growing, email, phone);
    checkRandom(first, last);
    checkEvaluation(text, longestValue);
    return 0;
}
