// number_words.h -- a count in English words, for the pages and the reader's
// help: 0 .. 999999 as "zero", "twenty-eight", "one hundred and five", larger
// or negative numbers in digits.
#pragma once

#include <string>

// Spells a count by splitting off the thousands, then the hundreds, and looking up what is left
// below 100 in two tables. number_words calls itself only for the number of thousands, which is
// below 1000, so it nests one level deep. The helper indexes its tables unchecked and needs 0 to
// 99.
inline std::string number_words_below_hundred(int n) {
    static const char* const small[20] = {"zero",    "one",     "two",       "three",    "four",
                                          "five",    "six",     "seven",     "eight",    "nine",
                                          "ten",     "eleven",  "twelve",    "thirteen", "fourteen",
                                          "fifteen", "sixteen", "seventeen", "eighteen", "nineteen"};
    static const char* const tens[10] = {"",      "",      "twenty",  "thirty", "forty",
                                         "fifty", "sixty", "seventy", "eighty", "ninety"};
    if (n < 20) return small[n];
    return std::string(tens[n / 10]) + (n % 10 ? std::string("-") + small[n % 10] : "");
}

inline std::string number_words(int n) {
    if (n < 0 || n >= 1000000) return std::to_string(n);
    std::string text;
    if (n >= 1000) {
        text = number_words(n / 1000) + " thousand";
        n %= 1000;
        if (n == 0) return text;
        // "and" goes before a remainder without hundreds: 1005 is "one thousand and five", 1105
        // "one thousand one hundred and five".
        text += n < 100 ? " and " : " ";
    }
    if (n >= 100) {
        text += number_words_below_hundred(n / 100) + " hundred";
        n %= 100;
        if (n == 0) return text;
        text += " and ";
    }
    return text + number_words_below_hundred(n);
}
