/*
 * Turns numbers written in words or digits into typed readings ("n:", "o:", "t:", "%:" and a
 * currency sign then ":") so that different spellings of one value share a reading. DigitReading
 * reads a single token. JoinNumbers walks the units left to right; where MayStartNumber allows,
 * JoinAt has a Parser read a number from words or an "n:" reading, then looks at the words after
 * it for percent, o'clock, a currency with optional cents, or a second small number said as a
 * pair, and puts one unit spanning all the tokens used in their place. The word tables are shared
 * by every step.
 */
#include "NumberWords.h"

#include <algorithm>
#include <cctype>
#include <iterator>
#include <optional>
#include <unordered_set>

namespace
{

const char* const kOnes[] = {"zero",    "one",     "two",       "three",    "four",
                             "five",    "six",     "seven",     "eight",    "nine",
                             "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                             "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
// Indexes 0 and 1 are empty so that entry i is the word for i * 10; the loops over this table
// start at 2.
const char* const kTens[] = {"",      "",      "twenty",  "thirty", "forty",
                             "fifty", "sixty", "seventy", "eighty", "ninety"};
const char* const kOrdinalOnes[] = {
    "zeroth",     "first",     "second",    "third",       "fourth",     "fifth",     "sixth",
    "seventh",    "eighth",    "ninth",     "tenth",       "eleventh",   "twelfth",   "thirteenth",
    "fourteenth", "fifteenth", "sixteenth", "seventeenth", "eighteenth", "nineteenth"};
const char* const kOrdinalTens[] = {"",         "",         "twentieth",  "thirtieth", "fortieth",
                                    "fiftieth", "sixtieth", "seventieth", "eightieth", "ninetieth"};

struct Scale {
    const char* word;
    const char* ordinal;
    long long value;
};
const Scale kScales[] = {{"hundred", "hundredth", 100},
                         {"thousand", "thousandth", 1000},
                         {"million", "millionth", 1000000},
                         {"billion", "billionth", 1000000000}};

struct Currency {
    const char* singular;
    const char* plural;
    const char* sign;
};
const Currency kCurrencies[] = {
    {"dollar", "dollars", "$"},
    {"pound", "pounds", "£"},
    {"euro", "euros", "€"},
    {"yen", "yen", "¥"},
};

// A word's value as a number word below 100: "seven" 7, "forty" 40.
std::optional<int> SmallValue(const std::string& word, bool* ordinal = nullptr)
{
    // Ordinal forms match only when the caller passes a flag to set, so "first" yields nothing in
    // the decimal digits or in SmallAt.
    for (int i = 0; i < 20; ++i) {
        if (word == kOnes[i])
            return i;
        if (ordinal != nullptr && word == kOrdinalOnes[i]) {
            *ordinal = true;
            return i;
        }
    }
    for (int i = 2; i < 10; ++i) {
        if (word == kTens[i])
            return i * 10;
        if (ordinal != nullptr && word == kOrdinalTens[i]) {
            *ordinal = true;
            return i * 10;
        }
    }
    return std::nullopt;
}

// `ordinal` is written through without a null check, so callers must always pass a flag.
const Scale* ScaleOf(const std::string& word, bool* ordinal)
{
    for (const Scale& s : kScales) {
        if (word == s.word)
            return &s;
        if (word == s.ordinal) {
            *ordinal = true;
            return &s;
        }
    }
    return nullptr;
}

// Digits without needless zeros: "007" "7", "3.50" "3.5", "2.0" "2".
std::string Canonical(std::string digits)
{
    // Trailing zeros go only after a point, so "100" keeps its zeros and "0.0" becomes "0".
    const size_t point = digits.find('.');
    if (point != std::string::npos) {
        while (!digits.empty() && digits.back() == '0')
            digits.pop_back();
        if (!digits.empty() && digits.back() == '.')
            digits.pop_back();
    }
    size_t lead = 0;
    // The zero right before the point stays: "0.5" keeps its "0".
    while (lead + 1 < digits.size() && digits[lead] == '0' && digits[lead + 1] != '.')
        ++lead;
    digits.erase(0, lead);
    return digits.empty() ? "0" : digits;
}

bool AllDigits(const std::string& text)
{
    if (text.empty())
        return false;
    for (const char c : text)
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
    return true;
}

// "1,000" "1000", "3.50" "3.50"; empty when not a plain number.
std::string PlainDigits(const std::string& text)
{
    std::string digits;
    bool point = false;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (std::isdigit(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        } else if (c == ',' && !point && i > 0) {
            continue;
        } else if (c == '.' && !point && i > 0 && i + 1 < text.size()) {
            point = true;
            digits.push_back(c);
        } else {
            return std::string();
        }
    }
    return digits;
}

// The word a unit stands for, when it is a plain word.
const std::string* Word(const MeaningUnit& unit)
{
    // A slip or a unit with several readings is not a plain word, so it ends any number phrase.
    return unit.readings.size() == 1 && !unit.slip ? &unit.readings[0] : nullptr;
}

bool IsWord(const std::vector<MeaningUnit>& units, size_t at, const char* word)
{
    if (at >= units.size())
        return false;
    const std::string* w = Word(units[at]);
    return w != nullptr && *w == word;
}

// A number read from units[at...]: its value as digits, whether it is an
// ordinal, whether it is a whole number below 100 said as one or two words,
// and how many units it took.
struct Parsed {
    std::string digits;
    long long whole = 0;
    bool ordinal = false;
    bool small = false;
    size_t taken = 0;
};

class Parser
{
public:
    explicit Parser(const std::vector<MeaningUnit>& units) : m_units(units) {}

    // A number in words or digits starting at `at`.
    std::optional<Parsed> Number(size_t at) const
    {
        if (at >= m_units.size() || m_units[at].readings.size() != 1)
            return std::nullopt;
        const std::string& reading = m_units[at].readings[0];
        if (reading.rfind("n:", 0) == 0) {
            Parsed p;
            p.digits = reading.substr(2);
            p.taken = 1;
            // Only a whole number of one or two digits is small; "n:120" or "n:3.5" is taken as
            // one unit but cannot be the hour or cents of a pair.
            if (AllDigits(p.digits) && p.digits.size() <= 2) {
                p.whole = std::stoll(p.digits);
                p.small = true;
            }
            return p;
        }
        return Words(at);
    }

private:
    std::optional<Parsed> Words(size_t at) const
    {
        long long total = 0;
        long long current = 0;
        long long lastScale = 0;
        bool any = false;
        bool ordinal = false;
        size_t i = at;
        size_t words = 0;
        // "a" counts as one only before a scale word: "a thousand" starts with current 1 and ends
        // as 1000.
        if (IsWord(m_units, i, "a") && ScaleAt(i + 1))
            current = 1, ++i, ++words;
        // The loop stops after an ordinal word, as "twenty-first" ends there.
        for (; i < m_units.size() && !ordinal; ++i) {
            const std::string* w = Word(m_units[i]);
            if (w == nullptr)
                break;
            // "and" is passed over only when the part below 100 is still empty and a number word
            // follows: "two hundred and five" reads 200, skips "and", then adds 5. It counts
            // toward `taken` but not toward `words`.
            if (*w == "and" && any && current % 100 == 0 && (current > 0 || total > 0) &&
                SmallAt(i + 1)) {
                continue;
            }
            bool isOrdinal = false;
            if (const std::optional<int> v = SmallValue(*w, &isOrdinal)) {
                const long long below100 = current % 100;
                // A number word is added only to an empty part below 100, or a single digit to
                // round tens: "forty two" gives 42, while "five six" stops after 5 and "twenty
                // thirty" after 20.
                const bool fits =
                    below100 == 0 || (below100 >= 20 && below100 % 10 == 0 && *v < 10);
                if (!fits || (*v == 0 && any))
                    break;
                current += *v;
            } else if (const Scale* s = ScaleOf(*w, &isOrdinal)) {
                if (s->value == 100) {
                    if (current >= 100)
                        break;
                    // "hundred" multiplies what is pending, or 1 when nothing is: "three hundred"
                    // 300; a pending 100 or more stops the number.
                    current = (current == 0 ? 1 : current) * 100;
                } else {
                    // Larger scales must fall: "two million three thousand" gives 2000000 + 3000 =
                    // 2003000, while "thousand million" stops before "million".
                    if (lastScale != 0 && s->value >= lastScale)
                        break;
                    total += (current == 0 ? 1 : current) * s->value;
                    current = 0;
                    lastScale = s->value;
                }
            } else {
                break;
            }
            ordinal = isOrdinal;
            any = true;
            ++words;
        }
        if (!any)
            return std::nullopt;
        Parsed p;
        p.whole = total + current;
        p.digits = std::to_string(p.whole);
        p.ordinal = ordinal;
        // Small means below 100 and said in one or two words, e.g. "forty two"; the pair and
        // o'clock cases need it.
        p.small = p.whole < 100 && words <= 2;
        p.taken = i - at;
        // "three point one four"
        if (!ordinal && IsWord(m_units, at + p.taken, "point")) {
            std::string fraction;
            size_t j = at + p.taken + 1;
            for (; j < m_units.size(); ++j) {
                const std::string* w = Word(m_units[j]);
                const std::optional<int> v = w ? SmallValue(*w) : std::nullopt;
                if (!v || *v > 9)
                    break;
                fraction += static_cast<char>('0' + *v);
            }
            if (!fraction.empty()) {
                p.digits = Canonical(p.digits + "." + fraction);
                p.small = false;
                p.taken = j - at;
            }
        }
        return p;
    }

    bool ScaleAt(size_t at) const
    {
        bool ordinal = false;
        const std::string* w = at < m_units.size() ? Word(m_units[at]) : nullptr;
        return w != nullptr && ScaleOf(*w, &ordinal) != nullptr;
    }

    bool SmallAt(size_t at) const
    {
        const std::string* w = at < m_units.size() ? Word(m_units[at]) : nullptr;
        return w != nullptr && SmallValue(*w).has_value();
    }

    const std::vector<MeaningUnit>& m_units;
};

const Currency* CurrencyAt(const std::vector<MeaningUnit>& units, size_t at)
{
    const std::string* w = at < units.size() ? Word(units[at]) : nullptr;
    if (w == nullptr)
        return nullptr;
    const auto found =
        std::find_if(std::begin(kCurrencies), std::end(kCurrencies),
                     [w](const Currency& c) { return *w == c.singular || *w == c.plural; });
    return found == std::end(kCurrencies) ? nullptr : found;
}

// Pads to two digits: 5 becomes "05", for minutes and cents.
std::string TwoDigits(long long value)
{
    return (value < 10 ? "0" : "") + std::to_string(value);
}

// Joins units[at...] when they spell a number; the joined unit and the count.
std::optional<std::pair<MeaningUnit, size_t>> JoinAt(const std::vector<MeaningUnit>& units,
                                                     size_t at)
{
    const Parser parser(units);
    const std::optional<Parsed> number = parser.Number(at);
    if (!number)
        return std::nullopt;
    MeaningUnit joined;
    joined.first = units[at].first;
    size_t next = at + number->taken;
    // Checked in this order: ordinal, percent, o'clock, currency, then a pair of small numbers;
    // the first that matches sets the reading.
    if (number->ordinal) {
        joined.readings = {"o:" + number->digits};
    } else if (IsWord(units, next, "percent") ||
               (IsWord(units, next, "per") && IsWord(units, next + 1, "cent"))) {
        joined.readings = {"%:" + number->digits};
        next += IsWord(units, next, "percent") ? 1 : 2;
    } else if (IsWord(units, next, "o'clock") && number->small) {
        // "seven o'clock" gives "t:7:00".
        joined.readings = {"t:" + number->digits + ":00"};
        next += 1;
    } else if (const Currency* currency = CurrencyAt(units, next)) {
        ++next;
        std::string value = number->digits;
        // "three dollars fifty", "three dollars and fifty cents"
        const size_t cents = next + (IsWord(units, next, "and") ? 1 : 0);
        const std::optional<Parsed> small =
            number->digits.find('.') == std::string::npos ? parser.Number(cents) : std::nullopt;
        if (small && small->small && !small->ordinal && small->whole > 0) {
            value = Canonical(number->digits + "." + TwoDigits(small->whole));
            next = cents + small->taken;
            if (IsWord(units, next, "cents") || IsWord(units, next, "cent") ||
                IsWord(units, next, "pence") || IsWord(units, next, "p"))
                ++next;
        }
        joined.readings = {std::string(currency->sign) + ":" + value};
    } else if (number->small && number->whole > 0) {
        // "three fifty", "seven forty-five", "nineteen ninety"
        const std::optional<Parsed> second = parser.Number(next);
        // The second number needs two digits' worth (10 or more) and must not begin an amount, so
        // "three fifty dollars" leaves "fifty dollars" to the next step.
        if (second && second->small && !second->ordinal && second->whole >= 10 &&
            !CurrencyAt(units, next + second->taken)) {
            const long long h = number->whole;
            const long long m = second->whole;
            // "nineteen ninety" gives "n:1990" and "$:19.9" but no time, as 90 is past 59; "seven
            // forty-five" also gives "t:7:45".
            joined.readings = {"n:" + std::to_string(h * 100 + m)};
            if (h <= 24 && m <= 59)
                joined.readings.push_back("t:" + std::to_string(h) + ":" + TwoDigits(m));
            joined.readings.push_back("$:" + Canonical(std::to_string(h) + "." + TwoDigits(m)));
            next += second->taken;
        }
    }
    if (joined.readings.empty()) {
        // Returning nothing makes JoinNumbers copy the unit as it is.
        if (number->taken == 1 && units[at].readings[0].rfind("n:", 0) == 0)
            return std::nullopt; // a number on its own is already its unit
        joined.readings = {"n:" + number->digits};
    }
    // The joined unit ends at the last token of the last unit taken; `next` is past `at` since
    // every number takes at least one unit.
    joined.last = units[next - 1].last;
    return std::make_pair(std::move(joined), next - at);
}

} // namespace

std::string DigitReading(const std::string& folded)
{
    if (folded.empty())
        return std::string();
    const unsigned char first = static_cast<unsigned char>(folded[0]);
    // The sign is matched as bytes at the start of the token: "$3.50" gives "$:3.5", "$abc" gives
    // empty.
    for (const Currency& c : kCurrencies) {
        const std::string sign = c.sign;
        if (folded.rfind(sign, 0) == 0) {
            const std::string digits = PlainDigits(folded.substr(sign.size()));
            return digits.empty() ? std::string() : sign + ":" + Canonical(digits);
        }
    }
    if (!std::isdigit(first))
        return std::string();
    if (folded.back() == '%') {
        const std::string digits = PlainDigits(folded.substr(0, folded.size() - 1));
        return digits.empty() ? std::string() : "%:" + Canonical(digits);
    }
    const size_t colon = folded.find(':');
    if (colon != std::string::npos) {
        const std::string h = folded.substr(0, colon);
        const std::string m = folded.substr(colon + 1);
        // Minutes must be exactly two digits; hours lose leading zeros: "07:45" gives "t:7:45",
        // "7:5" gives empty.
        if (AllDigits(h) && AllDigits(m) && m.size() == 2)
            return "t:" + Canonical(h) + ":" + m;
        return std::string();
    }
    if (folded.size() > 2) {
        const std::string suffix = folded.substr(folded.size() - 2);
        const std::string digits = folded.substr(0, folded.size() - 2);
        // Any of the four suffixes is taken after the digits: "3rd" gives "o:3".
        if ((suffix == "st" || suffix == "nd" || suffix == "rd" || suffix == "th") &&
            AllDigits(digits))
            return "o:" + Canonical(digits);
    }
    // Anything else must be a plain number: "1990s" fails at "s" and gives empty.
    const std::string digits = PlainDigits(folded);
    return digits.empty() ? std::string() : "n:" + Canonical(digits);
}

// Whether a number may start at `unit`: a number reading or a number word.
bool MayStartNumber(const MeaningUnit& unit)
{
    // Built once, on the first call: every word a number can start with, and "a" for "a thousand".
    static const std::unordered_set<std::string> words = [] {
        std::unordered_set<std::string> set = {"a"};
        for (const char* w : kOnes)
            set.insert(w);
        for (const char* w : kOrdinalOnes)
            set.insert(w);
        for (int i = 2; i < 10; ++i)
            set.insert({kTens[i], kOrdinalTens[i]});
        for (const Scale& s : kScales)
            set.insert({s.word, s.ordinal});
        return set;
    }();
    // Only the first reading is checked; JoinAt still turns down a unit with more than one
    // reading.
    const std::string& first = unit.readings.front();
    return first.rfind("n:", 0) == 0 || words.count(first) > 0;
}

std::vector<MeaningUnit> JoinNumbers(const std::vector<MeaningUnit>& units)
{
    std::vector<MeaningUnit> joined;
    joined.reserve(units.size());
    // Greedy from the left: each number takes as many units as it can, and a unit that starts none
    // is copied and passed.
    for (size_t at = 0; at < units.size();) {
        if (!MayStartNumber(units[at])) {
            joined.push_back(units[at++]);
            continue;
        }
        if (auto number = JoinAt(units, at)) {
            joined.push_back(std::move(number->first));
            at += number->second;
        } else {
            joined.push_back(units[at++]);
        }
    }
    return joined;
}

bool IsNumberReading(const std::string& reading)
{
    // The kind is the text before the first colon, so "t:7:45" gives "t"; a reading with no colon
    // is no number.
    const std::string kind = reading.substr(0, reading.find(':'));
    if (kind.size() == reading.size())
        return false;
    if (kind == "n" || kind == "o" || kind == "t" || kind == "%")
        return true;
    return std::any_of(std::begin(kCurrencies), std::end(kCurrencies),
                       [&kind](const Currency& c) { return kind == c.sign; });
}
