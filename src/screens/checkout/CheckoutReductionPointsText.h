#pragma once
#include <cstdint>
#include <string>

// A string table text about a number of rebate points, in the grammatical number the count asks for. The table
// holds the text for many points under `key`; one point reads from `key` + "_one" and none from `key` + "_zero"
// where the language has such a text (French counts zero in the singular, English says "no points"), else from
// `key`. The count fills the text's one directive ("%@" or an integer directive such as "%u") through the
// checked formatter, so a text without a directive, or with a wrong one, never reads past its argument.
// A negative count is told as none.
std::string checkoutRebatePointsText(const std::string& key, int64_t points);
