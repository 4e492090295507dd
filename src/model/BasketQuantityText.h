#pragma once
#include <cstdint>
#include <string>
#include <string_view>

// The texts that name a quantity of pieces: the quantity picker's wheel rows and what the basket or the picker
// says when it took a quantity other than the one asked for. A text reads in the grammatical number its count
// asks for: the string table holds the text for many under its key, for one under key + "_one" and for none
// under key + "_zero"; a language without such a text reads the key's (French counts none in the singular,
// German writes "Stk." for any number but says "1 Stk. ist" where many "sind").

// The key to read for a text about `count` things: key + "_one" or key + "_zero" where the current table has
// that text, else the key itself.
std::string numberedKey(std::string_view key, int64_t count);

// A number of pieces as the quantity texts write it ("1 pc.", "5 pcs.").
std::string piecesText(int64_t quantity);

// "quantity_adjusted_maximum" (bound: the most allowed) or "quantity_adjusted_step" (bound: the step): the
// quantity wanted, the bound and the quantity taken now, each in pieces; the sentence agrees with the wanted.
std::string quantityAdjustedText(std::string_view key, int64_t wanted, int64_t bound, int64_t now);
